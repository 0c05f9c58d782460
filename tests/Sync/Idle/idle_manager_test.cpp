// The IDLE manager's passes on a manual clock with a scripted network and scripted sessions:
// which accounts get an operation, cancels of accounts no longer eligible, wake-ups, failures and
// the backoff after them, the timer and the reachability; and the IDLE operation on its own:
// its failures and a cancel that races a completion.
#include "Store/StoreFixture.h"

#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Accounts/Manager/VLMAccountManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/System/UserDefaults.h"
#include "ScriptedIdleSession.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Idle/VLMIdleImapOperation.h"
#include "Sync/Idle/VLMIdleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using nova::data::Transaction;

namespace {

nova::data::Bytes stored_authorization(const std::string& mail) {
  nova::google::AuthState state;
  state.authorization_response.client_id = "client";
  state.last_token_response.access_token = "access-" + mail;
  state.last_token_response.refresh_token = "refresh-" + mail;
  state.last_token_response.access_token_expiration = std::chrono::system_clock::now() + 24h;
  auto authorization = VLMGoogleAuthorizationArchive::make(state, {"Google", "uid-" + mail, mail, "1"});
  return VLMGoogleAuthorizationArchive::archive(*authorization);
}

// What the operations tell their manager, when a test runs them without one.
class EventRecorder : public VLMIdleImapEventProtocol {
 public:
  void idle_woke_up(const std::string& mail) override {
    std::lock_guard lock(mutex);
    woke.push_back(mail);
  }
  void idle_failed(const std::string& mail, const VLMError&) override {
    std::lock_guard lock(mutex);
    failed.push_back(mail);
  }
  std::size_t failed_count() {
    std::lock_guard lock(mutex);
    return failed.size();
  }
  std::size_t woke_count() {
    std::lock_guard lock(mutex);
    return woke.size();
  }
  std::mutex mutex;
  std::vector<std::string> woke;
  std::vector<std::string> failed;
};

// Holds a serial queue until released.
class Gate {
 public:
  explicit Gate(nova::DispatchQueue& queue) {
    queue.async([future = released_.get_future().share()] { future.wait(); });
  }
  ~Gate() { release(); }
  void release() {
    if (!done_) released_.set_value();
    done_ = true;
  }

 private:
  std::promise<void> released_;
  bool done_ = false;
};

struct NewAccount {
  std::string mail;
  push_condition push = push_condition::p_done;
  account_state state = account_state::enabled;
  std::int16_t alias = 0;
  account_type type = account_type::gmail;
  std::int16_t raw_push = -1;  // stored instead of `push` when not -1
};

class IdleTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    saved_endpoints = nova::google::GoogleEndpoints::shared();
    // The stored tokens never expire here; were a refresh tried, only a closed loopback port answers.
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints::all_at("http://127.0.0.1:1"));
    nova::data::Stack::set_default_stack(stack);
    accounts = std::make_shared<VLMAccountManager>(defaults);
    VLMIdleManager::Services services;
    services.account_manager = accounts;
    services.reachability = &reachability;
    services.clock = clock;
    services.make_session = sessions.factory();
    services.refresh_inbox = [this](const std::string& mail) {
      std::lock_guard lock(refresh_mutex);
      refreshes.push_back(mail);
    };
    services.jitter = [](nova::Duration) { return nova::Duration{0}; };
    manager = std::make_shared<VLMIdleManager>(std::move(services));
  }
  void TearDown() override {
    // No pass may start an operation once the queue is emptied: the timer stops first, and a
    // tick already queued for the main queue is dropped by the pause.
    nova::drain_main_queue();
    if (manager->has_idle_timer()) manager->idle_timer().pause();
    nova::drain_main_queue();
    manager->idle_queue.cancel_all_operations();
    manager->idle_queue.wait_until_all_operations_are_finished();
    queue.cancel_all_operations();
    queue.wait_until_all_operations_are_finished();
    nova::drain_main_queue();
    manager.reset();
    accounts.reset();
    nova::drain_main_queue();
    nova::data::Stack::set_default_stack(nullptr);
    nova::google::GoogleEndpoints::set_shared(saved_endpoints);
  }

  nova::data::ObjectId add(const NewAccount& wanted, std::int16_t order = 0) {
    const auto id = stack->perform_sync([&](Transaction& t) {
      VLMAccount account = VLMAccount::create(t);
      account.set_mail(wanted.mail);
      account.set_accountType(raw_value(wanted.type));
      account.set_accountState(raw_value(wanted.state));
      account.set_alias(wanted.alias);
      account.set_pushState(wanted.raw_push >= 0 ? wanted.raw_push : raw_value(wanted.push));
      account.set_order(order);
      account.set_tokenData(stored_authorization(wanted.mail));
      return account.object_id();
    });
    nova::drain_main_queue();
    return id;
  }
  void set_state(nova::data::ObjectId id, account_state state) {
    stack->perform_sync([&](Transaction& t) { VLMAccount(t.object(id)).set_accountState(raw_value(state)); });
    nova::drain_main_queue();
  }
  std::shared_ptr<VLMAccountShadow> shadow(nova::data::ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return VLMAccountShadow::make(VLMAccount(t.object(id))); });
  }

  // Moves the clock in steps of at most a second, running the main queue after each.
  void advance(nova::Duration by) {
    while (by > nova::Duration{0}) {
      const nova::Duration step = std::min<nova::Duration>(by, 1s);
      clock->advance(step);
      nova::drain_main_queue();
      by -= step;
    }
  }
  std::multiset<std::string> operation_mails() {
    std::multiset<std::string> mails;
    for (const auto& op : manager->idle_operations()) mails.insert(op->mail());
    return mails;
  }
  std::vector<std::string> refreshed() {
    std::lock_guard lock(refresh_mutex);
    return refreshes;
  }
  bool refreshed_count_reaches(std::size_t n) {
    return nova::run_main_until([&] { return refreshed().size() >= n; }, 20s);
  }
  // Events of a session after its IDLE was started.
  static std::vector<std::string> after_start(const ScriptedIdleSession& session) {
    auto events = session.events();
    auto start = std::find(events.begin(), events.end(), "start");
    return start == events.end() ? events : std::vector<std::string>(start + 1, events.end());
  }
  // An operation of its own (no manager), queued.
  std::shared_ptr<VLMIdleImapOperation> run_alone(std::shared_ptr<VLMAccountShadow> account) {
    auto op = std::make_shared<VLMIdleImapOperation>(VLMIdleImapOperation::Services{sessions.factory(), clock});
    op->account_shadow = std::move(account);
    op->idle_event_delegate = recorder;
    queue.add_operation(op);
    return op;
  }

  nova::test::ScratchFolder scratch;
  nova::UserDefaults defaults{scratch.path() / "defaults.ini"};
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability{network};
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  ScriptedSessions sessions;
  std::shared_ptr<VLMAccountManager> accounts;
  std::shared_ptr<VLMIdleManager> manager;
  std::mutex refresh_mutex;
  std::vector<std::string> refreshes;
  std::shared_ptr<EventRecorder> recorder = std::make_shared<EventRecorder>();
  nova::OperationQueue queue{"idle test"};
  nova::google::GoogleEndpoints saved_endpoints;
};

TEST_F(IdleTest, OnePassMakesOneOperationPerEligibleAccountAndNoneForTheOthers) {
  add({.mail = "alice@example.org"}, 0);
  add({.mail = "", .type = account_type::all}, -1);
  add({.mail = "added@example.org", .push = push_condition::p_add}, 1);
  add({.mail = "none@example.org", .push = push_condition::p_none}, 2);
  add({.mail = "removing@example.org", .push = push_condition::p_remove}, 3);
  add({.mail = "odd@example.org", .raw_push = 7}, 4);
  add({.mail = "alias@example.org", .alias = 1}, 5);
  add({.mail = "off@example.org", .state = account_state::disabled}, 6);
  add({.mail = "bob@example.org"}, 7);

  manager->start_on_main();
  EXPECT_EQ(operation_mails(), (std::multiset<std::string>{"alice@example.org", "bob@example.org"}));
  ASSERT_TRUE(sessions.wait_idling(2));
  std::set<std::string> users;
  for (const auto& session : sessions.made()) {
    users.insert(session->user);
    EXPECT_EQ(session->type, account_type::gmail);
    EXPECT_EQ(session->secret, "access-" + session->user);  // the stored authorization's token
    EXPECT_EQ(session->events(), (std::vector<std::string>{"idle INBOX 0", "start"}));
  }
  EXPECT_EQ(users, (std::set<std::string>{"alice@example.org", "bob@example.org"}));

  advance(5s + 3 * VLMIdleManager::timer_interval);  // the timer's first passes change nothing
  EXPECT_EQ(operation_mails(), (std::multiset<std::string>{"alice@example.org", "bob@example.org"}));
  EXPECT_EQ(sessions.size(), 2u);
  EXPECT_TRUE(refreshed().empty());
}

TEST_F(IdleTest, AStoredDoneAccountGetsItsOperationOnTheFirstPassAfterItIsEnabled) {
  const auto carol = add({.mail = "carol@example.org", .state = account_state::disabled});
  manager->start_on_main();
  advance(5s + VLMIdleManager::timer_interval);
  EXPECT_TRUE(operation_mails().empty());

  set_state(carol, account_state::enabled);
  advance(VLMIdleManager::timer_interval);
  EXPECT_EQ(operation_mails(), std::multiset<std::string>{"carol@example.org"});
  EXPECT_TRUE(sessions.wait_idling(1));
}

TEST_F(IdleTest, ADisabledAccountsOperationIsCancelledAtTheNextPassDisconnectingFirst) {
  const auto alice = add({.mail = "alice@example.org"});
  manager->start_on_main();
  auto session = sessions.wait_idling(1);
  ASSERT_TRUE(session);
  auto op = manager->idle_operations().at(0);
  advance(5s);

  set_state(alice, account_state::disabled);
  {
    Gate gate(*session->callback_queue());
    advance(VLMIdleManager::timer_interval);
    EXPECT_TRUE(op->cancel_requested());
    EXPECT_FALSE(op->is_finished());  // it finishes only once the session has been taken down
  }
  op->wait_until_finished();
  EXPECT_EQ(after_start(*session), (std::vector<std::string>{"cancel idle", "interrupt", "cancel all", "disconnect"}));
  EXPECT_FALSE(op->error());

  advance(3 * VLMIdleManager::timer_interval);
  EXPECT_TRUE(operation_mails().empty());
  EXPECT_EQ(sessions.size(), 1u);
  EXPECT_TRUE(refreshed().empty());
}

TEST_F(IdleTest, AWakeUpRefreshesTheInboxOnceAndIdlesAgainOneSecondLaterOnTheSameSession) {
  add({.mail = "alice@example.org"});
  manager->start_on_main();
  auto session = sessions.wait_idling(1);
  ASSERT_TRUE(session);

  session->end_idle();
  ASSERT_TRUE(refreshed_count_reaches(1));
  session->settle();
  advance(900ms);
  EXPECT_EQ(session->count("start"), 1u);
  advance(100ms);
  ASSERT_TRUE(session->wait_for("start", 2));
  EXPECT_EQ(session->events(), (std::vector<std::string>{"idle INBOX 0", "start", "idle INBOX 0", "start"}));
  EXPECT_EQ(refreshed(), std::vector<std::string>{"alice@example.org"});
  EXPECT_EQ(sessions.size(), 1u);
  EXPECT_EQ(operation_mails().size(), 1u);
}

TEST_F(IdleTest, AnErrorFinishesTwoSecondsLaterAndTheNextOperationWaitsTwoFourEightSixteenSeconds) {
  add({.mail = "alice@example.org"});
  manager->start_on_main();
  advance(5s);  // the timer runs from here, a pass every 2 seconds
  const VLMError dropped = VLMError::foreign("nova.mail", 1, "connection: dropped");

  // From a failure to the next operation: 2 seconds until the operation finishes, then the wait.
  const std::vector<nova::Duration> gaps = {2s + 2s, 2s + 4s, 2s + 8s, 2s + 16s};
  for (std::size_t k = 0; k < gaps.size(); ++k) {
    auto session = sessions.wait_idling(k + 1);
    ASSERT_TRUE(session) << k;
    auto op = manager->idle_operations().at(0);
    session->end_idle(dropped);
    session->settle();
    advance(1s);
    EXPECT_FALSE(op->is_finished()) << k;
    advance(1s);
    EXPECT_TRUE(op->is_finished()) << k;
    EXPECT_EQ(op->error(), dropped);
    advance(gaps[k] - 2s - 1s);
    EXPECT_TRUE(manager->idle_operations().empty()) << "too early after failure " << k + 1;
    advance(1s);
    EXPECT_EQ(manager->idle_operations().size(), 1u) << "not there after failure " << k + 1;
  }

  // A normal wake-up starts the count again: the next failure waits 2 seconds.
  auto session = sessions.wait_idling(gaps.size() + 1);
  ASSERT_TRUE(session);
  session->end_idle();
  ASSERT_TRUE(refreshed_count_reaches(1));
  session->settle();
  advance(1s);
  ASSERT_TRUE(session->wait_for("start", 2));
  advance(1s);
  session->end_idle(dropped);
  session->settle();
  advance(2s + 2s - 1s);
  EXPECT_TRUE(manager->idle_operations().empty());
  advance(1s);
  EXPECT_EQ(manager->idle_operations().size(), 1u);
  EXPECT_TRUE(sessions.wait_idling(gaps.size() + 2));
}

TEST_F(IdleTest, WhileUnreachableTheTimerPausesAndRunningOperationsStay) {
  add({.mail = "alice@example.org"});
  manager->start_on_main();
  ASSERT_TRUE(sessions.wait_idling(1));
  advance(5s);
  ASSERT_TRUE(manager->has_idle_timer());
  EXPECT_TRUE(manager->idle_timer().is_running());

  network->set_reachable(false);
  EXPECT_FALSE(manager->idle_timer().is_running());
  add({.mail = "bob@example.org"}, 1);
  advance(10s);
  EXPECT_EQ(operation_mails(), std::multiset<std::string>{"alice@example.org"});  // alice's stays

  network->set_reachable(true);
  EXPECT_TRUE(manager->idle_timer().is_running());
  advance(VLMIdleManager::timer_interval);
  EXPECT_EQ(operation_mails(), (std::multiset<std::string>{"alice@example.org", "bob@example.org"}));
}

TEST_F(IdleTest, AReachabilityChangeBeforeTheStartMakesTheTimerAndTheStartAtFiveSecondsStartsIt) {
  manager->start_on_main();
  advance(1s);
  EXPECT_FALSE(manager->has_idle_timer());
  network->set_reachable(false);
  ASSERT_TRUE(manager->has_idle_timer());  // made, started, paused
  EXPECT_FALSE(manager->idle_timer().is_running());
  advance(3s);
  EXPECT_FALSE(manager->idle_timer().is_running());
  advance(1s);
  EXPECT_TRUE(manager->idle_timer().is_running());  // the start at 5 seconds, unreachable or not

  add({.mail = "alice@example.org"});
  advance(VLMIdleManager::timer_interval);
  EXPECT_EQ(operation_mails(), std::multiset<std::string>{"alice@example.org"});
}

TEST_F(IdleTest, AReachableReportBeforeTheStartStartsTheTimerThen) {
  manager->start_on_main();
  network->set_reachable(false);
  network->set_reachable(true);
  ASSERT_TRUE(manager->has_idle_timer());
  EXPECT_TRUE(manager->idle_timer().is_running());
  add({.mail = "alice@example.org"});
  advance(VLMIdleManager::timer_interval);  // a pass before the 5 seconds are up
  EXPECT_EQ(operation_mails(), std::multiset<std::string>{"alice@example.org"});
}

TEST_F(IdleTest, ACancelThatComesWhileTheCompletionIsOnItsWayGivesNoRefreshAndNoRearm) {
  auto op = run_alone(shadow(add({.mail = "alice@example.org"})));
  auto session = sessions.wait_idling(1);
  ASSERT_TRUE(session);
  {
    Gate gate(*session->callback_queue());
    session->end_idle();  // the wake-up is queued behind the gate
    op->cancel();         // and the cancel behind it
  }
  op->wait_until_finished();
  session->settle();
  advance(2s);
  EXPECT_EQ(recorder->woke_count(), 0u);
  EXPECT_EQ(session->count("start"), 1u);
  EXPECT_EQ(session->count("disconnect"), 1u);
}

TEST_F(IdleTest, ACancelRacingACompletionNeverIdlesAgain) {
  const auto alice = shadow(add({.mail = "alice@example.org"}));
  for (int round = 0; round < 50; ++round) {
    auto op = run_alone(alice);
    auto session = sessions.wait_idling(static_cast<std::size_t>(round) + 1);
    ASSERT_TRUE(session) << round;
    std::thread wake([&] { session->end_idle(); });
    std::thread cancel([&] { op->cancel(); });
    wake.join();
    cancel.join();
    op->wait_until_finished();
    session->settle();
    advance(2s);
    EXPECT_EQ(session->count("start"), 1u) << round;
    EXPECT_EQ(session->count("disconnect"), 1u) << round;
  }
  EXPECT_LE(recorder->woke_count(), 50u);
}

TEST_F(IdleTest, AnOperationThatCannotConnectFinishesAtOnceWithItsError) {
  struct Case {
    std::string name;
    std::function<std::shared_ptr<VLMAccountShadow>()> account;
    std::function<bool(const VLMError&)> expected;
  };
  const auto alice = add({.mail = "alice@example.org"});
  const std::vector<Case> cases = {
      {"no account", [] { return std::shared_ptr<VLMAccountShadow>(); },
       [](const VLMError& e) { return e == data_error::missing_account; }},
      {"damaged authorization",
       [&] {
         auto s = shadow(alice);
         const std::string damaged = "{not json";
         s->tokenData.assign(damaged.begin(), damaged.end());
         return s;
       },
       [](const VLMError& e) { return e.domain() == "authorization_archive"; }},
      {"no authorization",
       [&] {
         auto s = shadow(alice);
         s->tokenData.clear();
         return s;
       },
       [](const VLMError& e) { return e == gmail_error::missing_service; }},
  };
  for (const Case& c : cases) {
    auto op = run_alone(c.account());
    op->wait_until_finished();
    ASSERT_TRUE(op->error()) << c.name;
    EXPECT_TRUE(c.expected(*op->error())) << c.name << ": " << op->error()->text();
  }
  EXPECT_EQ(sessions.size(), 0u);

  sessions.refuse_idle();
  auto op = run_alone(shadow(alice));
  op->wait_until_finished();
  ASSERT_TRUE(op->error());
  EXPECT_EQ(*op->error(), imap_error::missing_idle_op);
  EXPECT_EQ(recorder->failed_count(), 4u);  // every failed attempt reaches the manager's backoff
}

}  // namespace
