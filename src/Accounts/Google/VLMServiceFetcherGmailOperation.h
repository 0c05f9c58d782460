// The base of every operation that talks to an account's Gmail or Calendar service: it finds
// the account's VLMGoogleServiceFetcher (the shadow's cached one, else the shared table's, else
// a new one built from the account's stored authorization) and hands it to run_with_fetcher.
// Alone, it finishes with the fetcher as its result.
//
// Threads: with a cached fetcher everything runs on the operation's own thread; otherwise the
// service is looked up (and built) on the table's serial queue, one account at a time, and
// run_with_fetcher runs on the global background queue.
#pragma once

#include "Accounts/Google/VLMGoogleServiceFetcher.h"
#include "Accounts/Google/VLMGoogleServiceTables.h"
#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <atomic>
#include <memory>

class VLMServiceFetcherGmailOperation : public VLMOperation<std::shared_ptr<VLMGoogleServiceFetcher>> {
 public:
  // Set by execute from is_calendar_service.
  std::atomic<query_service_mode> service_mode{query_service_mode::service_gmail};
  // The account whose service is used; the creator sets it.
  std::shared_ptr<VLMAccountShadow> account_shadow;

  // ---- Own virtual operations, in slot order -------------------------------------------------
  // False; the calendar operations answer true.
  virtual bool is_calendar_service();
  // The base finishes with the fetcher as the result. May throw to fail the operation.
  virtual void run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher);

  void execute() override;

  // Looks the account up in the table's dictionary (or builds its service) and continues the
  // operation with it; runs on the table's queue.
  static void make_fetcher(VLMGoogleServiceTables::Table::map_type* dict,
                           const std::shared_ptr<VLMServiceFetcherGmailOperation>& operation,
                           const std::shared_ptr<VLMAccountShadow>& shadow);
  // A new REST service for the account's stored authorization, with its own concurrent callback
  // queue labelled mail + "_gmail" or "_calendar"; null when the authorization holds no object.
  // Throws the unarchiver's error.
  static std::shared_ptr<nova::google::RestService> make_service(const VLMAccountShadow& shadow,
                                                                 query_service_mode mode);
  // The session fetcher service that authorises URL fetches with `service`'s authorizer.
  static std::shared_ptr<nova::google::SessionFetcherService> make_fetcher_service(
      std::shared_ptr<nova::google::Authorizer> authorizer);

 protected:
  // run_with_fetcher, a throw finishing the operation with its error.
  void continue_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher);
  // The shadow's cache field of the mode.
  static std::atomic<std::shared_ptr<VLMGoogleServiceFetcher>>& cached_fetcher(VLMAccountShadow& shadow,
                                                                                query_service_mode mode);
};
