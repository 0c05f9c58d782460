// The IMAP session against a real server: a loopback Dovecot of each test's own.
#include "Accounts/Imap/VLMImapUtility.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Mail/ImapSession.h"
#include "Platform/Mail/ImapTestOverride.h"
#include "support/Completion.h"
#include "support/DovecotServer.h"
#include "support/ImapAppend.h"
#include "support/GoogleFakeService.h"

#include <gtest/gtest.h>

#include <sstream>

#include <functional>
#include <future>
#include <thread>

using namespace std::chrono_literals;
using nova::mail::ImapAuthType;
using nova::mail::ImapSession;
using nova::mail::ImapSessionSettings;
using nova::mail::MailError;
using nova::test::Completion;
using nova::test::DovecotServer;

namespace {

// Polls `condition` until it holds or a generous limit passes.
bool eventually(const std::function<bool()>& condition, std::chrono::seconds limit = 20s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return condition();
}

class ImapSessionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { certificates_ = new nova::test::TestCertificates(); }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    google_ = std::make_unique<nova::test::GoogleFakeService>();
    server_ = std::make_unique<DovecotServer>(*certificates_, google_->introspection_url());
  }
  void TearDown() override {
    if (HasFailure() || getenv("NOVA_SHOW_DOVECOT_LOG")) std::cerr << "--- dovecot log ---\n" << server_->log();
    nova::mail::set_imap_test_override(std::nullopt);
  }

  ImapSessionSettings oauth_settings(const std::string& token, const DovecotServer* server = nullptr) const {
    ImapSessionSettings settings;
    settings.host = "127.0.0.1";
    settings.port = static_cast<uint16_t>((server ? server : server_.get())->port());
    settings.username = DovecotServer::user;
    settings.oauth2_token = token;
    settings.auth_type = ImapAuthType::xoauth2;
    settings.ca_file = certificates_->ca_file().string();
    return settings;
  }
  ImapSessionSettings login_settings() const {
    ImapSessionSettings settings = oauth_settings("");
    settings.auth_type = ImapAuthType::login;
    settings.password = DovecotServer::password;
    return settings;
  }
  std::string fresh_token() const { return google_->issue_token(DovecotServer::user); }

  // Runs an operation to its end; the error it ended with.
  static std::optional<MailError> run(nova::mail::ImapOperation& operation) {
    Completion done;
    operation.start(done.handler());
    if (!done.wait()) {
      operation.cancel();
      return MailError{MailError::Kind::cancelled, "the operation did not end"};
    }
    return done.error();
  }

  void append(const std::string& subject) {
    nova::test::append_message(server_->port(), DovecotServer::user, DovecotServer::password, "INBOX",
                               nova::test::sample_message(subject));
  }

  static nova::test::TestCertificates* certificates_;
  std::unique_ptr<nova::test::GoogleFakeService> google_;
  std::unique_ptr<DovecotServer> server_;
};

nova::test::TestCertificates* ImapSessionTest::certificates_ = nullptr;

std::string text_of(const std::optional<MailError>& error) { return error ? error->text() : "no error"; }

}  // namespace

TEST_F(ImapSessionTest, Xoauth2SignInAndSelectInboxSucceedWithAnIssuedToken) {
  // The product's own path: the account's session from the IMAP utility, pointed at the
  // loopback server by the test-only setting.
  EXPECT_EQ(VLMImapUtility::make_session(account_type::gmail, DovecotServer::user, "t")->settings().port, 993);
  nova::google::GoogleEndpoints endpoints = nova::google::GoogleEndpoints::shared();
  const nova::google::GoogleEndpoints saved = endpoints;
  endpoints.imap_host = "127.0.0.1";
  nova::google::GoogleEndpoints::set_shared(endpoints);
  nova::mail::set_imap_test_override(
      nova::mail::ImapTestOverride{static_cast<uint16_t>(server_->port()), certificates_->ca_file().string()});
  append("first");

  auto session = VLMImapUtility::make_session(account_type::gmail, DovecotServer::user, fresh_token());
  auto info = session->folder_info_operation("INBOX");
  auto error = run(*info);
  nova::google::GoogleEndpoints::set_shared(saved);

  EXPECT_FALSE(error) << text_of(error);
  ASSERT_TRUE(info->info());
  EXPECT_EQ(info->info()->message_count, 1u);
  EXPECT_EQ(info->info()->uid_next, 2u);
  EXPECT_NE(info->info()->uid_validity, 0u);
  EXPECT_GE(google_->token_checks(), 1);  // the server checked the token
}

TEST_F(ImapSessionTest, LoginWithAPasswordSelectsInbox) {
  ImapSession session(login_settings());
  auto info = session.folder_info_operation("INBOX");
  auto error = run(*info);
  EXPECT_FALSE(error) << text_of(error);
  EXPECT_EQ(google_->token_checks(), 0);
}

TEST_F(ImapSessionTest, AMissingFolderFailsAndTheSessionGoesOn) {
  ImapSession session(oauth_settings(fresh_token()));
  auto missing = run(*session.folder_info_operation("No Such Folder"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->kind, MailError::Kind::folder) << missing->text();
  auto inbox = run(*session.folder_info_operation("INBOX"));
  EXPECT_FALSE(inbox) << text_of(inbox);
}

TEST_F(ImapSessionTest, IdleWakesWhenAMessageIsAppendedFromAnotherConnection) {
  ImapSession session(oauth_settings(fresh_token()));
  auto idle = session.idle_operation("INBOX", 0);
  Completion woke;
  idle->start(woke.handler());
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); })) << "the session never went into IDLE";
  EXPECT_EQ(woke.calls(), 0);

  append("wake-up");
  // Dovecot waits about half a second before it tells idle clients.
  ASSERT_TRUE(woke.wait()) << "IDLE did not wake";
  EXPECT_FALSE(woke.error()) << text_of(woke.error());
  EXPECT_EQ(woke.calls(), 1);

  // The same session idles again, as the IDLE operation's next round does.
  auto again = session.idle_operation("INBOX", 0);
  Completion second;
  again->start(second.handler());
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  append("second");
  ASSERT_TRUE(second.wait());
  EXPECT_FALSE(second.error()) << text_of(second.error());
}

TEST_F(ImapSessionTest, AnInterruptedIdleReturnsAtOnceAndKeepsTheConnection) {
  ImapSession session(oauth_settings(fresh_token()));
  auto idle = session.idle_operation("INBOX", 0);
  Completion done;
  idle->start(done.handler());
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));

  idle->interrupt_idle();
  // Nothing arrives and the IDLE itself would last 28 minutes: only the interrupt ends it.
  ASSERT_TRUE(done.wait(10s)) << "the interrupt did not end the IDLE";
  EXPECT_FALSE(done.error()) << text_of(done.error());
  EXPECT_TRUE(idle->is_interrupted());

  const int checks = google_->token_checks();
  auto info = run(*session.folder_info_operation("INBOX"));
  EXPECT_FALSE(info) << text_of(info);
  EXPECT_EQ(google_->token_checks(), checks);  // no second sign-in: the connection was kept
}

TEST_F(ImapSessionTest, AnIdleInterruptedBeforeItBeganEndsOnceTheFolderIsSelected) {
  ImapSession session(oauth_settings(fresh_token()));
  auto idle = session.idle_operation("INBOX", 0);
  idle->interrupt_idle();
  auto error = run(*idle);
  EXPECT_FALSE(error) << text_of(error);
}

TEST_F(ImapSessionTest, AnIdleBehindTheFolderEndsWithoutWaiting) {
  append("one");
  append("two");
  ImapSession session(oauth_settings(fresh_token()));
  // The caller knows message 1; message 2 is already there, so there is nothing to wait for.
  auto error = run(*session.idle_operation("INBOX", 1));
  EXPECT_FALSE(error) << text_of(error);
}

TEST_F(ImapSessionTest, CancelledOperationsNeverCompleteAndTheDisconnectRuns) {
  ImapSession session(oauth_settings(fresh_token()));
  auto callbacks = nova::DispatchQueue::serial("imap-test.callbacks");
  session.set_callback_queue(callbacks);
  auto idle = session.idle_operation("INBOX", 0);
  Completion idled;
  idle->start(idled.handler());
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  auto queued = session.folder_info_operation("INBOX");
  Completion queued_done;
  queued->start(queued_done.handler());

  // What the IDLE operation's cancel does, on the session's callback queue: cancel the IDLE and
  // everything queued, interrupt the IDLE, then disconnect. The cancels come first: an IDLE
  // interrupted before them ends at once, and the session's worker may run the queued command to
  // its end before the cancel reaches it.
  Completion disconnected;
  callbacks->sync([&] {
    idle->cancel();
    session.cancel_all_operations();
    idle->interrupt_idle();
    session.disconnect_operation()->start(disconnected.handler());
  });
  ASSERT_TRUE(disconnected.wait(10s));
  EXPECT_FALSE(disconnected.error()) << text_of(disconnected.error());
  // Completions run in order on one queue: any of the others would have come first.
  EXPECT_EQ(idled.calls(), 0);
  EXPECT_EQ(queued_done.calls(), 0);
  EXPECT_TRUE(queued->is_cancelled());
  EXPECT_TRUE(eventually([&] { return !server_->has_idling_client(); }));
}

TEST_F(ImapSessionTest, EndingTheSessionWhileIdlingReturnsAtOnce) {
  auto session = std::make_unique<ImapSession>(oauth_settings(fresh_token()));
  Completion idled;
  session->idle_operation("INBOX", 0)->start(idled.handler());
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  auto ending = std::async(std::launch::async, [&] { session.reset(); });
  ASSERT_EQ(ending.wait_for(10s), std::future_status::ready) << "the session's end waited on the server";
  EXPECT_EQ(idled.calls(), 0);
}

TEST_F(ImapSessionTest, ACertificateFromAnotherAuthorityIsRefusedBeforeAuthenticate) {
  struct Case {
    const char* name;
    std::string host;
    std::string ca_file;
  };
  const std::vector<Case> cases = {
      {"another CA", "127.0.0.1", certificates_->other_ca_file().string()},
      {"the system's authorities", "127.0.0.1", ""},
      {"an address the certificate does not name", "127.0.0.2", certificates_->ca_file().string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImapSessionSettings settings = oauth_settings(fresh_token());
    settings.host = c.host;
    settings.ca_file = c.ca_file;
    ImapSession session(settings);
    auto error = run(*session.folder_info_operation("INBOX"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, MailError::Kind::certificate) << error->text();
  }
  // No AUTHENTICATE was sent: the server saw each connection end without an attempt, and the
  // token never reached its check.
  // Dovecot words it "no auth attempts", or "disconnected before auth was ready" when its auth
  // process was slow to start; the readiness probe's connection (closed while TLS handshaking)
  // is not one of the cases.
  auto without_attempt = [&] {
    std::istringstream log(server_->log());
    size_t count = 0;
    for (std::string line; std::getline(log, line);) {
      bool no_attempt = line.find("(no auth attempts") != std::string::npos ||
                        line.find("(disconnected before auth was ready") != std::string::npos;
      if (no_attempt && line.find("TLS handshaking") == std::string::npos) ++count;
    }
    return count;
  };
  // The server writes its log line a moment after the connection has gone.
  EXPECT_TRUE(eventually([&] { return without_attempt() >= cases.size(); })) << without_attempt();
  EXPECT_EQ(without_attempt(), cases.size());
  EXPECT_EQ(server_->log().find("Login: user="), std::string::npos);
  EXPECT_EQ(google_->token_checks(), 0);
}

// Last: each failed sign-in makes Dovecot slow down later ones from the same address, so every
// case has an instance of its own.
TEST_F(ImapSessionTest, ExpiredUnknownOrForeignTokensFailWithTheAuthenticationError) {
  struct Case {
    const char* name;
    std::string token;
  };
  const std::vector<Case> cases = {
      {"expired", google_->issue_token(DovecotServer::user, 0)},
      {"unknown", "ya29.never-issued"},
      {"issued to another account", google_->issue_token(nova::test::GoogleFakeService::bob)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DovecotServer own(*certificates_, google_->introspection_url());
    ImapSession session(oauth_settings(c.token, &own));
    auto error = run(*session.folder_info_operation("INBOX"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, MailError::Kind::authentication) << error->text();
    if (HasFailure()) std::cerr << own.log();
  }
}
