// The base of every authorised URL fetch: a GET of one URL with the account's session fetcher
// service (or the one it is given, during sign-in before the account exists). The account's
// credentials go only to Google's hosts (SessionFetcherService). The result is what decode_data
// makes of the body (the bytes themselves by default, as std::string), absent for an empty body;
// an answer with a status of 300 or more is a failure.
//
// Threads: the fetch's completion, and with it decode_data, runs on the session fetcher
// service's callback queue. A cancel cancels only the operation; the fetch's late completion is
// then ignored.
#pragma once

#include "Accounts/Google/VLMServiceFetcherGmailOperation.h"
#include "Platform/Google/SessionFetcherService.h"

#include <memory>
#include <optional>
#include <string>

class VLMUrlServiceConnGmailOperation : public VLMServiceFetcherGmailOperation {
 public:
  // What to fetch, unless request_url is overridden.
  std::optional<std::string> url;
  // When set, the fetch goes through it and needs no account shadow.
  std::shared_ptr<nova::google::SessionFetcherService> fetcher_service;

  // ---- Own virtual operations, in slot order -------------------------------------------------
  // The base returns `url`. May throw.
  virtual std::optional<std::string> request_url();
  // The base returns the bytes themselves. May throw.
  virtual VLMValue decode_data(const std::string& data);
  virtual void handle_response(std::optional<std::string> data, std::optional<VLMError> error);

  void execute() override;
  void run_with_fetcher(std::shared_ptr<VLMGoogleServiceFetcher> fetcher) override;

  // The body read as JSON (what the profile and user-information fetches decode).
  static VLMValue decode_json(const std::string& data);

 protected:
  void start_fetch(const std::shared_ptr<nova::google::SessionFetcherService>& service);
};
