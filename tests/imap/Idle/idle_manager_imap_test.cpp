// The IDLE manager against a real server: a loopback Dovecot and google-fake of each test's own.
// The manager's timer and delays run on a manual clock that the test moves; every wait on the
// servers is a wait for the event itself with a cap that only catches hangs.
#include "Store/StoreFixture.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Mail/ImapTestOverride.h"
#include "Platform/Mail/MailError.h"
#include "Platform/System/UserDefaults.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Idle/VLMIdleImapOperation.h"
#include "Sync/Idle/VLMIdleManager.h"
#include "Sync/Idle/VLMImapIdleSession.h"
#include "support/DovecotServer.h"
#include "support/GoogleFakeService.h"
#include "support/ImapAppend.h"

#include <gtest/gtest.h>

#include <iostream>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using nova::data::Transaction;
using nova::test::DovecotServer;

namespace {

// The cap of every wait for an event: long enough for a loaded machine, short enough to catch a hang.
constexpr auto event_cap = 60s;
const std::string client_id = "nova-imap-test.apps.example.com";

class IdleImapTest : public VLMStoreFixture {
 protected:
  static void SetUpTestSuite() { certificates_ = new nova::test::TestCertificates(); }
  static void TearDownTestSuite() {
    delete certificates_;
    certificates_ = nullptr;
  }

  void SetUp() override {
    VLMStoreFixture::SetUp();
    google_ = std::make_unique<nova::test::GoogleFakeService>();
    server_ = std::make_unique<DovecotServer>(*certificates_, google_->introspection_url());
    saved_endpoints_ = nova::google::GoogleEndpoints::shared();
    nova::google::GoogleEndpoints endpoints = nova::google::GoogleEndpoints::all_at(google_->base_url());
    endpoints.imap_host = "127.0.0.1";
    nova::google::GoogleEndpoints::set_shared(endpoints);
    saved_client_ = {VLMGmailUtility::client_id, VLMGmailUtility::client_secret};
    VLMGmailUtility::client_id = client_id;
    VLMGmailUtility::client_secret = "nova-imap-test-secret";
    trust(certificates_->ca_file().string());
    nova::data::Stack::set_default_stack(stack);
    accounts_ = std::make_shared<VLMAccountManager>(defaults_);
  }
  void TearDown() override {
    if (manager_) {
      // The timer stops before the queue is emptied, so that no later pass starts an operation.
      nova::drain_main_queue();
      if (manager_->has_idle_timer()) manager_->idle_timer().pause();
      nova::drain_main_queue();
      manager_->idle_queue.cancel_all_operations();
      manager_->idle_queue.wait_until_all_operations_are_finished();
    }
    nova::drain_main_queue();
    manager_.reset();
    accounts_.reset();
    nova::drain_main_queue();
    nova::data::Stack::set_default_stack(nullptr);
    if (HasFailure() || getenv("NOVA_SHOW_DOVECOT_LOG")) std::cerr << "--- dovecot log ---\n" << server_->log();
    nova::mail::set_imap_test_override(std::nullopt);
    nova::google::GoogleEndpoints::set_shared(saved_endpoints_);
    VLMGmailUtility::client_id = saved_client_.first;
    VLMGmailUtility::client_secret = saved_client_.second;
  }

  void trust(const std::string& ca_file) {
    nova::mail::set_imap_test_override(nova::mail::ImapTestOverride{static_cast<uint16_t>(server_->port()), ca_file});
  }

  // Alice's account as the add-account chain stores it, with the given push state.
  nova::data::ObjectId add_alice(push_condition push) {
    const auto [access, refresh] = google_->issue_tokens(DovecotServer::user, client_id);
    nova::google::AuthState state;
    state.authorization_response.client_id = client_id;
    state.last_token_response.access_token = access;
    state.last_token_response.refresh_token = refresh;
    state.last_token_response.token_type = "Bearer";
    state.last_token_response.access_token_expiration = std::chrono::system_clock::now() + 1h;
    auto authorization = VLMGoogleAuthorizationArchive::make(state, {"Google", "", DovecotServer::user, "1"});
    const nova::data::Bytes token_data = VLMGoogleAuthorizationArchive::archive(*authorization);
    const auto id = stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(std::string(DovecotServer::user));
      account.set_accountType(raw_value(account_type::gmail));
      account.set_accountState(raw_value(account_state::enabled));
      account.set_pushState(raw_value(push));
      account.set_tokenData(token_data);
      return account.object_id();
    });
    nova::drain_main_queue();
    return id;
  }

  // The manager on the test's clock and network; wake-ups are recorded instead of refreshed.
  void start_manager() {
    VLMIdleManager::Services services;
    services.account_manager = accounts_;
    services.reachability = &reachability_;
    services.clock = clock_;
    services.refresh_inbox = [this](const std::string& mail) {
      std::lock_guard lock(mutex_);
      refreshes_.push_back(mail);
    };
    manager_ = std::make_shared<VLMIdleManager>(std::move(services));
    manager_->start_on_main();
  }

  // True once every IDLE operation waits on the clock or the server: idling, or failed and
  // waiting to finish. (A connection attempt in flight is neither.)
  bool settled() {
    for (const auto& op : manager_->idle_operations()) {
      const auto phase = op->phase();
      if (phase == VLMIdleImapOperation::Phase::failing || phase == VLMIdleImapOperation::Phase::waiting) continue;
      if (phase == VLMIdleImapOperation::Phase::idling && server_->has_idling_client()) continue;
      return false;
    }
    return true;
  }
  bool eventually(const std::function<bool()>& condition) {
    return nova::run_main_until(
        [&] {
          if (condition()) return true;
          std::this_thread::sleep_for(10ms);
          return false;
        },
        event_cap);
  }
  // Moves the clock a second at a time; after each second the main queue runs and the
  // operations settle (capped).
  void advance(nova::Duration by) {
    while (by > nova::Duration{0}) {
      const nova::Duration step = std::min<nova::Duration>(by, 1s);
      clock_->advance(step);
      nova::drain_main_queue();
      EXPECT_TRUE(eventually([&] { return settled(); })) << "an IDLE operation did not settle";
      by -= step;
    }
  }
  std::vector<std::string> refreshes() {
    std::lock_guard lock(mutex_);
    return refreshes_;
  }
  void append(const std::string& subject) {
    nova::test::append_message(server_->port(), DovecotServer::user, DovecotServer::password, "INBOX",
                               nova::test::sample_message(subject));
  }

  static nova::test::TestCertificates* certificates_;
  std::unique_ptr<nova::test::GoogleFakeService> google_;
  std::unique_ptr<DovecotServer> server_;
  nova::google::GoogleEndpoints saved_endpoints_;
  std::pair<std::string, std::string> saved_client_;
  nova::test::ScratchFolder scratch_;
  nova::UserDefaults defaults_{scratch_.path() / "defaults.ini"};
  std::shared_ptr<nova::ScriptedNetworkMonitor> network_ = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability_{network_};
  std::shared_ptr<nova::ManualClock> clock_ = std::make_shared<nova::ManualClock>();
  std::shared_ptr<VLMAccountManager> accounts_;
  std::shared_ptr<VLMIdleManager> manager_;
  std::mutex mutex_;
  std::vector<std::string> refreshes_;
};

nova::test::TestCertificates* IdleImapTest::certificates_ = nullptr;

TEST_F(IdleImapTest, ADoneAccountIdlesOnceAndAnAppendAsksForOneRefreshOfItsInbox) {
  add_alice(push_condition::p_done);
  start_manager();
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); })) << "no client went into IDLE";
  advance(5s + VLMIdleManager::timer_interval);  // the timer's passes add nothing
  EXPECT_EQ(server_->idling_clients(), 1);
  EXPECT_EQ(manager_->idle_operations().size(), 1u);

  append("wake-up");
  ASSERT_TRUE(eventually([&] { return !refreshes().empty(); })) << "the append asked for no refresh";
  EXPECT_EQ(refreshes(), std::vector<std::string>{DovecotServer::user});
  // One second later the same operation idles again, and the next message wakes it again.
  advance(1s);
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  EXPECT_EQ(server_->idling_clients(), 1);
  append("second");
  ASSERT_TRUE(eventually([&] { return refreshes().size() == 2; }));
  EXPECT_EQ(manager_->idle_operations().size(), 1u);
}

TEST_F(IdleImapTest, DisablingTheAccountLeavesNoIdlingClient) {
  const auto alice = add_alice(push_condition::p_done);
  start_manager();
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  advance(5s);

  stack->perform_sync([&](Transaction& t) { VLMAccount(t.object(alice)).set_accountState(raw_value(account_state::disabled)); });
  nova::drain_main_queue();
  clock_->advance(VLMIdleManager::timer_interval);
  nova::drain_main_queue();
  EXPECT_TRUE(eventually([&] { return !server_->has_idling_client(); })) << "the client still idles";
  EXPECT_TRUE(eventually([&] { return manager_->idle_operations().empty(); }));
  EXPECT_TRUE(refreshes().empty());
}

TEST_F(IdleImapTest, AnAddedAccountsPushStateGivesNoSession) {
  add_alice(push_condition::p_add);
  start_manager();
  advance(5s + 3 * VLMIdleManager::timer_interval);
  EXPECT_TRUE(manager_->idle_operations().empty());
  EXPECT_EQ(server_->idling_clients(), 0);
  EXPECT_EQ(google_->token_checks(), 0);  // nothing reached the server
}

TEST_F(IdleImapTest, ACertificateFromAnotherAuthorityGivesNoSessionAndTheOperationFails) {
  nova::test::TestCertificates other;
  trust(other.ca_file().string());
  add_alice(push_condition::p_done);
  start_manager();
  ASSERT_EQ(manager_->idle_operations().size(), 1u);
  auto op = manager_->idle_operations().front();
  ASSERT_TRUE(eventually([&] { return op->phase() == VLMIdleImapOperation::Phase::failing; }));
  advance(VLMIdleImapOperation::failure_delay);
  ASSERT_TRUE(op->is_finished());
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->domain(), VLMImapIdleSession::error_domain);
  EXPECT_EQ(op->error()->code(), static_cast<int>(nova::mail::MailError::Kind::certificate)) << op->error()->text();
  EXPECT_EQ(server_->idling_clients(), 0);
  EXPECT_EQ(google_->token_checks(), 0);  // refused before the token was sent
}

TEST_F(IdleImapTest, DovecotStoppedAndStartedAgainOnItsPortGetsTheSessionBack) {
  add_alice(push_condition::p_done);
  start_manager();
  ASSERT_TRUE(eventually([&] { return server_->has_idling_client(); }));
  advance(5s);
  auto first = manager_->idle_operations().at(0);

  server_->stop();
  // The dropped connection ends the IDLE with an error (or, should the server say goodbye
  // first, with a wake-up whose next IDLE then fails); the operation finishes 2 seconds later.
  ASSERT_TRUE(eventually([&] {
    const auto phase = first->phase();
    return phase == VLMIdleImapOperation::Phase::failing || phase == VLMIdleImapOperation::Phase::waiting;
  })) << "the dropped connection ended no IDLE";
  for (int second = 0; second < 10 && !first->is_finished(); ++second) advance(1s);
  EXPECT_TRUE(first->is_finished());
  EXPECT_FALSE(server_->running());

  server_->start();
  // The next attempt comes after the backoff (2 seconds and a little jitter) at a pass.
  for (int second = 0; second < 20 && !server_->has_idling_client(); ++second) advance(1s);
  EXPECT_TRUE(eventually([&] { return server_->has_idling_client(); })) << "no session came back";
  EXPECT_EQ(manager_->idle_operations().size(), 1u);

  append("after the restart");
  EXPECT_TRUE(eventually([&] { return refreshes().size() == 1; }));
}

// The refusal tests come last: failed logins are what servers slow down after.
TEST_F(IdleImapTest, WithTheTokenRefusedAtMostSixAttemptsReachTheServerInAMinute) {
  google_->add_fault(R"({"path": "/oauth2/introspect", "action": "status", "status": 401, "count": -1})");
  add_alice(push_condition::p_done);
  start_manager();
  advance(60s);
  const int attempts = google_->token_checks();  // each connection's token check
  EXPECT_GE(attempts, 2) << "the account was never tried again";
  EXPECT_LE(attempts, 6);
  EXPECT_EQ(server_->idling_clients(), 0);
  EXPECT_TRUE(refreshes().empty());
}

}  // namespace
