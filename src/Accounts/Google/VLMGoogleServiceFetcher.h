// One account's Google REST service (Gmail or Calendar) with its companion session fetcher
// service, which authorises plain URL fetches with the same authorization. Made once per
// account and service, kept in the shared service tables and on the account's shadows.
#pragma once

#include "Platform/Google/RestService.h"
#include "Platform/Google/SessionFetcherService.h"

#include <memory>

// Which REST service an operation talks to.
enum class query_service_mode : int { service_gmail = 0, service_calendar = 1 };

class VLMGoogleServiceFetcher {
 public:
  // Executes the account's queries; its authorizer is the account's authorization object.
  std::shared_ptr<nova::google::RestService> service;
  // Authorises URL fetches with the same authorizer.
  std::shared_ptr<nova::google::SessionFetcherService> fetcher_service;
};
