/*
 * Checks which connection settings make_session() derives from an account type, a user name and a
 * secret, by reading settings() back from the session. The secret lands in oauth2_token for Gmail
 * and in password for the other types tried, and the field not used stays empty. The Gmail host
 * comes from the shared endpoints, and a test override can replace the port and the authorities
 * file. Both are process-wide, so the fixture puts them back after each test.
 */
#include "Accounts/Imap/VLMImapUtility.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Mail/ImapSession.h"
#include "Platform/Mail/ImapTestOverride.h"

#include <gtest/gtest.h>

using nova::mail::ImapAuthType;

namespace {

// Restores the process-wide settings a test changes.
class ImapUtilityTest : public ::testing::Test {
 protected:
  // The endpoints are saved by value and put back as they were. The override is not saved:
  // TearDown clears it, whatever was set before.
  void SetUp() override { saved_ = nova::google::GoogleEndpoints::shared(); }
  void TearDown() override {
    nova::google::GoogleEndpoints::set_shared(saved_);
    nova::mail::set_imap_test_override(std::nullopt);
  }

 private:
  nova::google::GoogleEndpoints saved_;
};

}  // namespace

TEST_F(ImapUtilityTest, AGmailSessionUsesTheProvidersHostPort993AndXoauth2) {
  nova::google::GoogleEndpoints endpoints;
  endpoints.imap_host = "imap.example.org";
  nova::google::GoogleEndpoints::set_shared(endpoints);

  auto session = VLMImapUtility::make_session(account_type::gmail, "ann@example.org", "ya29.token");
  ASSERT_TRUE(session);
  const auto& settings = session->settings();
  EXPECT_EQ(settings.port, 993);
  EXPECT_EQ(settings.host, "imap.example.org");
  EXPECT_EQ(settings.username, "ann@example.org");
  EXPECT_EQ(settings.auth_type, ImapAuthType::xoauth2);
  EXPECT_EQ(settings.oauth2_token, "ya29.token");
  EXPECT_EQ(settings.password, "");
  EXPECT_EQ(settings.ca_file, "");  // the system's authorities
}

TEST_F(ImapUtilityTest, TheDefaultProviderHostIsGmails) {
  // Default endpoints are set explicitly, so the result doesn't depend on what the process held
  // when the test began.
  nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints{});
  auto session = VLMImapUtility::make_session(account_type::gmail, "ann@example.org", "t");
  EXPECT_EQ(session->settings().host, "imap.gmail.com");
  EXPECT_EQ(session->settings().port, 993);
}

TEST_F(ImapUtilityTest, OtherAccountsSignInWithThePassword) {
  for (account_type type : {account_type::none, account_type::all}) {
    auto session = VLMImapUtility::make_session(type, "bob@example.org", "secret");
    const auto& settings = session->settings();
    EXPECT_EQ(settings.port, 993);
    EXPECT_EQ(settings.username, "bob@example.org");
    EXPECT_EQ(settings.auth_type, ImapAuthType::login);
    EXPECT_EQ(settings.password, "secret");
    EXPECT_EQ(settings.oauth2_token, "");
  }
}

TEST_F(ImapUtilityTest, TheTestOverrideReplacesPortAndAuthorities) {
  nova::mail::set_imap_test_override(nova::mail::ImapTestOverride{40993, "/tmp/test-ca.pem"});
  auto session = VLMImapUtility::make_session(account_type::gmail, "ann@example.org", "t");
  EXPECT_EQ(session->settings().port, 40993);
  EXPECT_EQ(session->settings().ca_file, "/tmp/test-ca.pem");

  // Clearing the override affects the next session made, so make_session() must read it on each
  // call and not remember it.
  nova::mail::set_imap_test_override(std::nullopt);
  EXPECT_EQ(VLMImapUtility::make_session(account_type::gmail, "ann@example.org", "t")->settings().port, 993);
}
