// The loopback Google service (the google-fake executable) as the OAuth side of the IMAP tests:
// it issues access tokens for the accounts of its seed and answers the token checks of the
// Dovecot fixture's oauth2 passdb at its introspection endpoint.
#pragma once

#include "support/FakeProcess.h"

#include <memory>

#include <string>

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

  std::string introspection_url() const;
  // A fresh access token of `account`; a lifetime of 0 gives one that has expired.
  std::string issue_token(const std::string& account, int lifetime_s = 3600) const;
  // How many token checks (introspection requests) the service has answered.
  int token_checks() const;

 private:
  std::unique_ptr<FakeProcess> process_;
};

}  // namespace nova::test
