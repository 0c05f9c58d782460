// Showing a message (a click on a new-mail notification): which messages select their Inbox
// and, 400 ms later on the manual clock, their thread; which select nothing.
#include "Actions/Operations/VLMShowSelectMessageOperation.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/UserDefaults.h"
#include "Store/TwoAccountsFixture.h"

#include <gtest/gtest.h>

namespace {

// Keeps the events of the account manager in the order they arrive, so a test can count them and
// look at the last one. The account and the trailing flag are dropped.
class ShowSelectRecorder : public VLMAccountManagerEventProtocol {
 public:
  void account_manager_did_change(const VLMAccountRef&, const VLMFolderRef& folder, const VLMThreadRefs& threads,
                                  account_manager_change kind, bool) override {
    events.push_back({folder, threads, kind});
  }
  struct Event {
    VLMFolderRef folder;
    VLMThreadRefs threads;
    account_manager_change kind;
  };
  std::vector<Event> events;
};

class ShowSelectFixture : public VLMTwoAccountsFixture {
 protected:
  void SetUp() override {
    VLMTwoAccountsFixture::SetUp();
    manager = std::make_shared<VLMAccountManager>(defaults);
    manager->multi_delegate.add(recorder);
  }
  // The main queue is emptied first, so that blocks still queued run while the manager and the
  // store exist.
  void TearDown() override {
    nova::drain_main_queue();
    manager.reset();
    VLMTwoAccountsFixture::TearDown();
  }

  // Runs the show-select operation for the message's zguid and delivers what it queued on the
  // main queue (not what the clock still holds).
  void show(std::optional<std::string> zguid, std::optional<std::string> mid = std::nullopt,
            std::optional<std::string> mail = std::nullopt) {
    // The message is named by its zguid or, when that is absent, by its Gmail id together with the
    // mail of its account.
    auto op = std::make_shared<VLMShowSelectMessageOperation>();
    op->zguid_message = std::move(zguid);
    op->gmail_message_id = std::move(mid);
    op->gmail_message_mail = std::move(mail);
    op->account_manager = manager;
    queue.add_operations(std::vector{op}, true);
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_FALSE(op->error());
    nova::drain_main_queue();
  }
  std::vector<account_manager_change> kinds() const {
    std::vector<account_manager_change> out;
    for (const auto& e : recorder->events) out.push_back(e.kind);
    return out;
  }
  VLMMessage message_in(Transaction& t, const std::vector<folder_type>& types) {
    VLMThread thread = add_thread(t, alice, types);
    return thread.messages().front();
  }

  nova::test::ScratchFolder defaults_folder;
  // Built from the path of defaults_folder, so it has to stay declared after it.
  nova::UserDefaults defaults{defaults_folder.path() / "defaults.ini"};
  std::shared_ptr<VLMAccountManager> manager;
  std::shared_ptr<ShowSelectRecorder> recorder = std::make_shared<ShowSelectRecorder>();
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  // Installs the manual clock for the life of the fixture, so a delay ends only when a test
  // advances the clock.
  nova::ScopedClock use_clock{clock};
  nova::OperationQueue queue{"show_select_test", 1};
};

// Follows both steps of the selection: the Inbox with no thread straight after the operation, then
// the thread once the delay is over.
TEST_F(ShowSelectFixture, AnInboxMessageSelectsItsInboxThenItsThread) {
  std::string zguid;
  VLMThreadRef thread;
  VLMFolderRef inbox;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage m = message_in(t, {folder_type::inbox});
    zguid = m.zguid();
    thread = VLMThreadRef(m.thread());
    inbox = VLMFolderRef(alice.folder(t, folder_type::inbox));
  });
  ASSERT_FALSE(zguid.empty());
  show(zguid);
  EXPECT_EQ(manager->my_selected_folder.id(), inbox.id());
  EXPECT_TRUE(manager->my_selected_threads.empty());
  const size_t before = recorder->events.size();
  // One millisecond short of the delay: 399 must add no event, and the single millisecond below
  // makes it 400.
  clock->advance(std::chrono::milliseconds(399));
  nova::drain_main_queue();
  EXPECT_EQ(recorder->events.size(), before);
  clock->advance(std::chrono::milliseconds(1));
  nova::drain_main_queue();
  ASSERT_EQ(recorder->events.size(), before + 1);
  EXPECT_EQ(recorder->events.back().kind, account_manager_change::threads);
  ASSERT_EQ(manager->my_selected_threads.size(), 1u);
  EXPECT_EQ(manager->my_selected_threads.front().id(), thread.id());

  // Already the sole selection: no second event.
  show(zguid);
  // The whole delay passes again, so a repeated thread event would have arrived by now.
  clock->advance(std::chrono::milliseconds(400));
  nova::drain_main_queue();
  EXPECT_EQ(recorder->events.size(), before + 1);
}

// Without a zguid the message is looked up by Gmail id and account mail; the thread event coming
// last shows that the delayed step was reached too.
TEST_F(ShowSelectFixture, AMessageFoundByItsGmailIdsIsShownToo) {
  std::string mid;
  stack->perform_sync([&](Transaction& t) { mid = *message_in(t, {folder_type::inbox}).gmailMessageId(); });
  show(std::nullopt, mid, "alice@example.com");
  clock->advance(std::chrono::milliseconds(400));
  nova::drain_main_queue();
  ASSERT_FALSE(kinds().empty());
  EXPECT_EQ(kinds().back(), account_manager_change::threads);
}

TEST_F(ShowSelectFixture, NothingIsSelectedOutsideAnEnabledAccountsInbox) {
  struct Case {
    const char* name;
    std::function<std::optional<std::string>(Transaction&)> make;
  };
  const std::vector<Case> cases = {
      {"outside the Inbox", [&](Transaction& t) { return std::optional(message_in(t, {folder_type::sent}).zguid()); }},
      {"disabled account",
       [&](Transaction& t) {
         const VLMMessage m = message_in(t, {folder_type::inbox});
         // The account stays disabled for the cases after this one, so a case that needs Alice
         // enabled belongs above it.
         alice.in(t).set_accountState(raw_value(account_state::disabled));
         return std::optional(m.zguid());
       }},
      {"unknown zguid", [](Transaction&) { return std::optional<std::string>("no-such-zguid"); }},
      {"empty zguid", [](Transaction&) { return std::optional<std::string>(""); }},
  };
  // The recorder is not cleared between cases: an event from one case makes the later ones fail as
  // well, and the first name reported is the one to look at.
  for (const Case& c : cases) {
    const std::optional<std::string> zguid = stack->perform_sync([&](Transaction& t) { return c.make(t); });
    show(zguid);
    // Waiting out the full delay also catches a thread selected late, not just an Inbox selected
    // at once.
    clock->advance(std::chrono::milliseconds(400));
    nova::drain_main_queue();
    EXPECT_TRUE(recorder->events.empty()) << c.name;
  }
}

}  // namespace
