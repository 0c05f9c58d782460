// Everything the service holds: the accounts with their mailboxes, calendars and contacts, the
// OAuth tokens, and the test controls (faults, quota, request log, consent). One mutex in
// `GoogleFake` guards all of it.
#pragma once

#include "auth/TokenStore.h"
#include "calendar/Calendar.h"
#include "contacts/ContactBook.h"
#include "control/FaultRules.h"
#include "control/Quota.h"
#include "control/RequestLog.h"
#include "gmail/Mailbox.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nova::google_fake {

struct AccountProfile {
  std::string email;
  std::string name;
  std::string given_name;
  std::string family_name;
  std::string user_id;
  std::string picture;  // image bytes, empty without a picture
  std::string picture_type;
};

struct Account {
  explicit Account(AccountProfile p, std::uint64_t first_history_id = 1000,
                   MessageIdOrder id_order = MessageIdOrder::arrival)
      : profile(std::move(p)), mailbox(profile.email, first_history_id, id_order), calendar(profile.email) {}

  AccountProfile profile;
  Mailbox mailbox;
  Calendar calendar;
  ContactBook contacts;
};

struct Options {
  std::string client_id;           // empty: any client id is accepted
  std::filesystem::path seed_dir;  // empty: start without accounts
  int access_token_lifetime_s = 3599;
};

// How the consent page answers, as a test sets it: show the page (default), approve at once as
// an account, or refuse at once.
struct ConsentSetting {
  std::optional<std::string> approve_as;
  bool deny = false;
};

struct FakeState {
  Options options;
  std::filesystem::path current_seed;  // what a reset goes back to
  std::vector<std::unique_ptr<Account>> accounts;
  TokenStore tokens;
  FaultRules faults;
  Quota quota;
  RequestLog log;
  ConsentSetting consent;
  std::string id_token_key;

  Account* account(std::string_view email);
};

}  // namespace nova::google_fake
