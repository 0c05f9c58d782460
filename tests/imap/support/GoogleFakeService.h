// The loopback Google service (the google-fake executable) as the OAuth side of the IMAP tests:
// it issues access tokens for the accounts of its seed and answers the token checks of the
// Dovecot fixture's oauth2 passdb at its introspection endpoint.
#pragma once

#include "support/FakeProcess.h"

#include <memory>

#include <string>
#include <utility>

namespace nova::test {

class GoogleFakeService {
 public:
  // The accounts of the seed it starts with.
  static constexpr const char* alice = "alice@example.org";
  static constexpr const char* bob = "bob@example.net";

  // Throws std::runtime_error when the service does not come up.
  GoogleFakeService();
  ~GoogleFakeService();
  GoogleFakeService(const GoogleFakeService&) = delete;
  GoogleFakeService& operator=(const GoogleFakeService&) = delete;

  std::string base_url() const;
  std::string introspection_url() const;
  // Fresh tokens of `account` for `client_id`: the access and the refresh token.
  std::pair<std::string, std::string> issue_tokens(const std::string& account, const std::string& client_id,
                                                   int lifetime_s = 3600) const;
  // Adds a fault rule (google-fake's README) and returns its id.
  std::string add_fault(const std::string& rule_json) const;
  // A fresh access token of `account`; a lifetime of 0 gives one that has expired.
  std::string issue_token(const std::string& account, int lifetime_s = 3600) const;
  // How many token checks (introspection requests) the service has answered.
  int token_checks() const;

 private:
  std::unique_ptr<FakeProcess> process_;
};

}  // namespace nova::test
