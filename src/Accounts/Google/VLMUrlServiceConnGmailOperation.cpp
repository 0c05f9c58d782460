#include "Accounts/Google/VLMUrlServiceConnGmailOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Url/VLMUrlConnOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Net/HttpTypes.h"

std::optional<std::string> VLMUrlServiceConnGmailOperation::request_url() { return url; }

VLMValue VLMUrlServiceConnGmailOperation::decode_data(const std::string& data) { return data; }

VLMValue VLMUrlServiceConnGmailOperation::decode_json(const std::string& data) {
  return VLMUrlJsonConnOperation::parse_json(data);
}

void VLMUrlServiceConnGmailOperation::execute() {
  if (auto own = fetcher_service) {
    start_fetch(own);  // a throw fails execute
    return;
  }
  VLMServiceFetcherGmailOperation::execute();
}

void VLMUrlServiceConnGmailOperation::run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) {
  start_fetch(fetcher->fetcher_service);
}

void VLMUrlServiceConnGmailOperation::start_fetch(const std::shared_ptr<nova::google::SessionFetcherService>& service) {
  std::optional<std::string> target = request_url();
  if (!target) throw VLMError(gmail_error::invalid_url);
  nova::net::HttpRequest request;
  request.url = std::move(*target);
  request.timeout = std::chrono::seconds(60);
  auto self = std::static_pointer_cast<VLMUrlServiceConnGmailOperation>(shared_operation());
  service->fetch(std::move(request), [self](std::optional<std::string> data, std::optional<nova::google::GoogleError> error) {
    if (self->is_cancelled() || self->is_finished()) return;
    std::optional<VLMError> failure;
    if (error) failure = VLMGmailUtility::error_of(*error);
    self->handle_response(std::move(data), std::move(failure));
  });
}

void VLMUrlServiceConnGmailOperation::handle_response(std::optional<std::string> data, std::optional<VLMError> error) {
  if (error) {
    finish(VLMValue(), std::move(error));
    return;
  }
  if (data && !data->empty()) {
    VLMValue decoded;
    try {
      decoded = decode_data(*data);
    } catch (...) {
      finish(VLMValue(), vlm_transaction_error(std::current_exception()));
      return;
    }
    finish(std::move(decoded), std::nullopt);
    return;
  }
  finish(VLMValue(), std::nullopt);
}
