// The two process-wide tables of Google services, "gmail_service" and "calendar_service" (their
// serial queues labelled "TSDict_gmail_service" and "TSDict_calendar_service"), each mapping an
// account's mail address to that account's VLMGoogleServiceFetcher. The service resolution of
// VLMServiceFetcherGmailOperation fills them.
//
// An entry remembers the account (its zguid) it was built for: an account added again under the
// same address is a new account, and its first operation replaces the entry with a service
// built from its own authorization. Removing an account drops its entries with remove_account,
// so its credentials do not stay live in memory for the rest of the run.
#pragma once

#include "Accounts/Google/VLMGoogleServiceFetcher.h"
#include "Core/Concurrency/VLMTSDictionary.h"

#include <functional>
#include <memory>
#include <string>

class VLMGoogleServiceTables {
 public:
  struct Entry {
    std::shared_ptr<VLMGoogleServiceFetcher> fetcher;
    std::string account_zguid;  // the account the service was built for
  };
  using Table = VLMTSDictionary<std::string, Entry>;

  static constexpr const char* gmail_table_name = "gmail_service";
  static constexpr const char* calendar_table_name = "calendar_service";

  // The table of the mode, made on first use; it lives until the process ends.
  static std::shared_ptr<Table> table(query_service_mode mode);

  // Drops the Gmail and Calendar services of the account with this mail address from both
  // tables (on the tables' queues, after what is queued there already). `done`, when given,
  // runs once both entries are gone, on the second table's queue. Operations that already hold
  // a service, and shadows that cached it, keep theirs until they end.
  static void remove_account(const std::string& mail, std::function<void()> done = {});
};
