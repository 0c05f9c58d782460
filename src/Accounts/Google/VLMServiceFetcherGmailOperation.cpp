#include "Accounts/Google/VLMServiceFetcherGmailOperation.h"

#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/GoogleEndpoints.h"

using nova::google::RestService;
using nova::google::SessionFetcherService;

bool VLMServiceFetcherGmailOperation::is_calendar_service() { return false; }

void VLMServiceFetcherGmailOperation::run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) {
  finish(std::move(fetcher), std::nullopt);
}

std::atomic<std::shared_ptr<VLMGoogleServiceFetcher>>& VLMServiceFetcherGmailOperation::cached_fetcher(
    VLMAccountShadow& shadow, query_service_mode mode) {
  return mode == query_service_mode::service_calendar ? shadow.calendar_service_fetcher : shadow.gmail_service_fetcher;
}

void VLMServiceFetcherGmailOperation::execute() {
  std::shared_ptr<VLMAccountShadow> shadow = account_shadow;
  if (!shadow) throw VLMError(data_error::missing_account);
  const query_service_mode mode =
      is_calendar_service() ? query_service_mode::service_calendar : query_service_mode::service_gmail;
  service_mode = mode;

  if (auto cached = cached_fetcher(*shadow, mode).load()) {
    run_with_fetcher(std::move(cached));  // a throw fails execute
    return;
  }
  auto self = std::static_pointer_cast<VLMServiceFetcherGmailOperation>(shared_operation());
  VLMGoogleServiceTables::table(mode)->perform(
      [self, shadow](VLMGoogleServiceTables::Table::map_type* dict) { make_fetcher(dict, self, shadow); });
}

void VLMServiceFetcherGmailOperation::make_fetcher(VLMGoogleServiceTables::Table::map_type* dict,
                                                   const std::shared_ptr<VLMServiceFetcherGmailOperation>& operation,
                                                   const std::shared_ptr<VLMAccountShadow>& shadow) {
  if (!dict) {
    operation->finish(VLMValue(), VLMError(gmail_error::missing_service));
    return;
  }
  const query_service_mode mode = operation->service_mode;
  std::shared_ptr<VLMGoogleServiceFetcher> fetcher;
  // The shadow of the account itself (not of one of its aliases) tells which account the entry
  // must belong to; an alias uses its owner's entry whatever it is.
  const bool own_account = shadow->mail == shadow->account_mail;
  auto found = dict->find(shadow->account_mail);
  if (found != dict->end() && found->second.fetcher &&
      (!own_account || found->second.account_zguid == shadow->zguid)) {
    fetcher = found->second.fetcher;
  } else {
    std::shared_ptr<RestService> service;
    try {
      service = make_service(*shadow, mode);
    } catch (...) {
      operation->finish(VLMValue(), vlm_transaction_error(std::current_exception()));
      return;
    }
    if (!service) {
      operation->finish(VLMValue(), VLMError(gmail_error::missing_service));
      return;
    }
    fetcher = std::make_shared<VLMGoogleServiceFetcher>();
    fetcher->fetcher_service = make_fetcher_service(service->authorizer());
    fetcher->service = std::move(service);
    (*dict)[shadow->mail] = VLMGoogleServiceTables::Entry{fetcher, shadow->zguid};
  }
  cached_fetcher(*shadow, mode).store(fetcher);
  nova::DispatchQueue::global(nova::QualityOfService::background)->async([operation, fetcher] {
    operation->continue_with_fetcher(fetcher);
  });
}

void VLMServiceFetcherGmailOperation::continue_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) {
  try {
    run_with_fetcher(std::move(fetcher));
  } catch (...) {
    finish(VLMValue(), vlm_transaction_error(std::current_exception()));
  }
}

std::shared_ptr<RestService> VLMServiceFetcherGmailOperation::make_service(const VLMAccountShadow& shadow,
                                                                           query_service_mode mode) {
  std::shared_ptr<nova::google::GoogleAuthorization> authorization =
      VLMGoogleAuthorizationArchive::unarchive(shadow.tokenData);
  if (!authorization) return nullptr;
  const nova::google::GoogleEndpoints endpoints = nova::google::GoogleEndpoints::shared();
  nova::google::RestServiceSettings settings;
  if (mode == query_service_mode::service_calendar) {
    settings.base_url = endpoints.calendar;
    settings.batch_path = "/batch/calendar/v3";
  } else {
    settings.base_url = endpoints.gmail;
    settings.batch_path = "/batch/gmail/v1";
    settings.pacing = nova::google::gmail_quota_pacing(endpoints.gmail_units_per_minute);
  }
  const char* suffix = mode == query_service_mode::service_calendar ? "_calendar" : "_gmail";
  return std::make_shared<RestService>(std::move(settings), std::move(authorization),
                                       nova::DispatchQueue::concurrent(shadow.mail + suffix));
}

std::shared_ptr<SessionFetcherService> VLMServiceFetcherGmailOperation::make_fetcher_service(
    std::shared_ptr<nova::google::Authorizer> authorizer) {
  return std::make_shared<SessionFetcherService>(std::move(authorizer));
}
