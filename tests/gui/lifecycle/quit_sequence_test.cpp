// Quitting with the real delegate and store: the three questions and their answers, "Complete
// and Quit" with its one-second poll (driven on a manual clock), composer stand-ins closed with
// force_closing, and the end of the process with the store drained and closed. Sends are marked
// by send batches held in the suspended sender queue; actions run end to end against
// google-fake, whose modify calls a delay rule holds back.
#include "Actions/ActionNetTest.h"
#include "StoreSnapshot.h"
#include "ComposerStandIn.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "Actions/Run/VLMActionMultipleRunOperation.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "App/Main/VLMMainWindow.h"
#include "App/Quit/VLMProcessEnd.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/UI/Alert.h"
#include "Store/Actions/VLMActionUtility.h"
#include "guisupport/GuiTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <deque>
#include <set>

using namespace nova::test;
using ::testing::UnorderedElementsAre;

namespace {

// A composer subsystem whose saves of closed composers are still queued until the test says.
class PendingSavesLauncher : public VLMComposerLauncher {
 public:
  void launch_composer(const VLMComposerInfo&) override {}
  View show_fetching_view() override { return nullptr; }
  void delay_then_continue(const View&, std::function<void()> continuation) override {
    if (continuation) continuation();
  }
  draft_shown bring_forward_composer_of(const std::string&) override { return draft_shown::none; }
  int pending_composer_saves() const override { return pending.load(); }
  std::atomic<int> pending{0};
};

class QuitSequence : public ActionNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    ActionNetTest::SetUp();
    delegate->window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    delegate->window->present();
    delegate->post_load_targets.life_cycle = &life_cycle;
    delegate->post_load_targets.reachability = &reachability;
    delegate->quit_targets.actions = manager.get();
    delegate->quit_targets.clock = clock;
    delegate->quit_targets.post_finishing_notice = [this] { ++notices; };
    delegate->quit_targets.exit = [this] {
      ++exits;
      store_closed = !nova::data::Stack::default_stack();
      drafts_at_exit = stored_draft_texts(reopened());
      if (snapshot_at_exit) snapshot.take(stack().file());
    };
    reachability.start_listening();
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content);
      if (answers.empty()) return -1;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    VLMComposerLauncher::install(nullptr);
    nova::ui::set_alert_responder({});
    for (auto& composer : composers) {
      if (Gtk::Window* window = composer->shown_window()) window->hide();
    }
    if (delegate->window) delegate->window->hide();
    delegate->app_close_timer.reset();
    manager->sender_queue.cancel_all_operations();
    manager->sender_queue.set_suspended(false);
    ActionNetTest::TearDown();
  }

  std::shared_ptr<ComposerStandIn> open_composer(const std::string& text) {
    composers.push_back(ComposerStandIn::open(text));
    EXPECT_TRUE(wait_until([&] { return composers.back()->visible(); }));
    return composers.back();
  }

  // A send batch of a new draft, held in the suspended sender queue: its draft is being sent
  // until clear_send.
  std::string mark_send() {
    auto [shadow, guid] = stack().perform_sync([&](Transaction& t) {
      static int serial = 0;
      const VLMAccount owner = account->account.in(t);
      VLMThread thread = VLMThread::create(t);
      thread.set_account(owner);
      thread.set_gmailThreadId("sending-thread-" + std::to_string(serial + 1));
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_subject(std::string("being sent"));
      draft.set_sender(owner);
      draft.set_account(owner);
      draft.set_thread(thread);
      draft.set_gmailMessageId("sending-" + std::to_string(++serial));
      VLMAction send = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
      send.set_action_account(account->account.in(t));
      send.set_draft(draft);
      return std::make_pair(VLMActionShadow::make(send), draft.zguid());
    });
    manager->sender_queue.set_suspended(true);
    auto request = std::make_shared<VLMRunActionInfo>(VLMPublishedFolder::shared()->folder());
    request->action_type = vlm_action_type::send_draft;
    manager->run_actions({shadow}, request);
    EXPECT_TRUE(manager->is_sending(guid));
    return guid;
  }
  // The send of that draft ends (its batch cancelled before it ran).
  void clear_send(const std::string& guid) {
    for (const auto& operation : manager->sender_queue.operations()) {
      auto run = std::dynamic_pointer_cast<VLMActionMultipleRunOperation>(operation);
      if (!run || run->is_cancelled() || !run->action_multiple_shadow) continue;
      if (VLMActionManager::send_draft_guids(*run->action_multiple_shadow) == std::vector<std::string>{guid}) run->cancel();
    }
    EXPECT_FALSE(manager->is_sending(guid));
  }

  // One tick of the quit poll: the clock moves on by a second and the tick has run.
  void tick() {
    ASSERT_TRUE(delegate->app_close_timer);
    const auto ticks = delegate->app_close_timer->tick_count();
    clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(wait_until([&] { return delegate->app_close_timer->tick_count() > ticks; }));
    nova::drain_main_queue();
  }
  // An archive of a fresh Inbox thread whose modify call google-fake holds back for 3 s
  // (`then_status`: and then refuses); it runs once its batch has started. With `more_threads`,
  // as many other fresh Inbox threads are archived by the same command. The held thread's id.
  std::string start_held_archive(int then_status = 0, int more_threads = 0) {
    const auto delivered = deliver("Sam <sam@example.com>", {"INBOX"});
    const std::string thread_id = delivered.second;
    std::vector<std::string> others;
    for (int i = 0; i < more_threads; ++i) others.push_back(deliver("Kim <kim@example.com>", {"INBOX"}).second);
    fetch_mailbox();
    nlohmann::json rule = {{"path", gmail + "/threads/" + thread_id + "/modify"}, {"delay_ms", 3000}};
    if (then_status) {
      rule["status"] = then_status;
    } else {
      rule["action"] = "delay";
    }
    client().control("POST", "/_fake/faults", rule);
    auto info = stack().perform_read([&](Transaction& t) {
      auto request = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, "INBOX")));
      request->action_type = vlm_action_type::archive;
      VLMRunActionInfo::Refs<VLMThread> threads{VLMShadowRef<VLMThread>(thread(t, thread_id))};
      for (const std::string& other : others) threads.emplace_back(thread(t, other));
      request->threads = threads;
      return request;
    });
    manager->run(info);
    EXPECT_TRUE(wait_until([&] { return manager->acting() >= 1; }));
    return thread_id;
  }

  bool ending() const { return delegate->process_end && delegate->process_end->started(); }
  bool ended() { return wait_until([&] { return exits > 0; }); }

  std::shared_ptr<nova::data::Stack> reopened() {
    nova::data::StoreKey key;
    key.fill(0x5A);
    return vlm_open_store_stack(stack().file(), std::make_shared<nova::data::FixedKeyProvider>(key));
  }
  std::vector<std::string> alert_titles() const {
    std::vector<std::string> titles;
    for (const auto& alert : alerts) titles.push_back(alert.message);
    return titles;
  }

  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  VLMAppLifeCycle life_cycle;
  VLMAppLifeCycle second_life_cycle;
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability{network};
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  std::vector<std::shared_ptr<ComposerStandIn>> composers;
  std::vector<nova::ui::AlertContent> alerts;
  std::deque<int> answers;
  int notices = 0;
  int exits = 0;
  bool store_closed = false;
  std::vector<std::string> drafts_at_exit;
  bool snapshot_at_exit = false;
  StoreSnapshot snapshot;  // taken at the exit, when asked
};

TEST_F(QuitSequence, NothingOpenSentOrRunningEndsAtOnceWithoutAnAlert) {
  delegate->terminate();
  ASSERT_TRUE(ended());
  EXPECT_TRUE(alerts.empty());
  EXPECT_TRUE(store_closed);
  EXPECT_FALSE(reachability.listening());
  EXPECT_FALSE(life_cycle.dirty_close);
  EXPECT_EQ(delegate->app_close_timer, nullptr);
  EXPECT_EQ(notices, 0);
}

TEST_F(QuitSequence, AVisibleComposerWhileSendingAsksOnlyEditingDraftAndCancelChangesNothing) {
  auto composer = open_composer("kept as it was");
  mark_send();
  answers = {0};
  delegate->terminate();
  nova::drain_main_queue();
  ASSERT_EQ(alert_titles(), std::vector<std::string>{"Editing Draft"});
  EXPECT_EQ(alerts[0].detail, "Are you sure you want to quit?\u00A0Email still being composed");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Quit"}));
  EXPECT_EQ(alerts[0].style, nova::ui::AlertStyle::warning);
  EXPECT_FALSE(life_cycle.terminating);
  EXPECT_FALSE(manager->terminating());
  EXPECT_TRUE(composer->visible());
  EXPECT_FALSE(composer->force_closing());
  EXPECT_EQ(composer->saves, 0);
  EXPECT_TRUE(delegate->window->get_visible());
  EXPECT_FALSE(ending());
  EXPECT_EQ(delegate->app_close_timer, nullptr);
}

TEST_F(QuitSequence, QuitInEditingDraftSavesEveryDraftHidesTheWindowsAndEndsOnTheFirstTickAfterTheSend) {
  auto first = open_composer("first draft text");
  auto second = open_composer("second draft text");
  auto hidden = open_composer("hidden composer");
  hidden->shown_window()->hide();
  const std::string send = mark_send();
  answers = {1};
  delegate->terminate();
  nova::drain_main_queue();
  EXPECT_EQ(alert_titles(), std::vector<std::string>{"Editing Draft"});
  for (const auto& composer : {first, second}) {
    EXPECT_TRUE(composer->force_closing());
    EXPECT_EQ(composer->saves, 1);
    EXPECT_FALSE(composer->visible());
  }
  EXPECT_FALSE(hidden->force_closing());
  EXPECT_FALSE(delegate->window->get_visible());
  EXPECT_TRUE(life_cycle.terminating);
  EXPECT_FALSE(life_cycle.dirty_close);
  EXPECT_TRUE(manager->terminating());
  EXPECT_EQ(notices, 1);

  tick();
  EXPECT_FALSE(ending()) << "the send is still marked";
  clear_send(send);
  tick();
  ASSERT_TRUE(ended());
  EXPECT_TRUE(store_closed);
  EXPECT_THAT(drafts_at_exit, ::testing::IsSupersetOf({"first draft text", "second draft text"}));
  EXPECT_THAT(drafts_at_exit, ::testing::Not(::testing::Contains("hidden composer")));
}

TEST_F(QuitSequence, CompleteAndQuitWithTwoSendsEndsOnTheFirstTickAfterBothAndASecondRequestIsGrantedAtOnce) {
  const std::string one = mark_send();
  const std::string two = mark_send();
  answers = {1};
  delegate->terminate();
  nova::drain_main_queue();
  EXPECT_EQ(alert_titles(), std::vector<std::string>{"Sending Messages"});
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Wait", "Complete and Quit", "Quit"}));
  EXPECT_THAT(alerts[0].detail, ::testing::EndsWith(" is currently sending a message"));
  EXPECT_FALSE(delegate->window->get_visible());
  const auto poll = delegate->app_close_timer;
  ASSERT_TRUE(poll);

  // A second request while terminating is granted at once and starts no second poll.
  std::optional<VLMAppDelegate::terminate_reply> reply;
  delegate->application_should_terminate([&](VLMAppDelegate::terminate_reply answer) { reply = answer; });
  EXPECT_EQ(reply, VLMAppDelegate::terminate_reply::terminate_now);
  delegate->complete_and_quit();
  EXPECT_EQ(delegate->app_close_timer, poll);
  EXPECT_EQ(alerts.size(), 1u);
  // An activation shows no window: the notification again.
  delegate->application_activated();
  EXPECT_FALSE(delegate->window->get_visible());
  EXPECT_EQ(notices, 2);

  tick();
  clear_send(one);
  tick();
  EXPECT_FALSE(ending()) << "one send is still marked";
  clear_send(two);
  tick();
  ASSERT_TRUE(ended());
  EXPECT_EQ(exits, 1);
}

TEST_F(QuitSequence, WaitInSendingMessagesLeavesEverythingAsItWas) {
  mark_send();
  answers = {0};
  delegate->terminate();
  nova::drain_main_queue();
  EXPECT_EQ(alert_titles(), std::vector<std::string>{"Sending Messages"});
  EXPECT_FALSE(life_cycle.terminating);
  EXPECT_FALSE(life_cycle.dirty_close);
  EXPECT_FALSE(manager->terminating());
  EXPECT_TRUE(delegate->window->get_visible());
  EXPECT_EQ(delegate->app_close_timer, nullptr);
  EXPECT_FALSE(ending());
}

TEST_F(QuitSequence, CompleteAndQuitWhileAnArchiveIsHeldEndsOnTheFirstTickAfterItWithTheThreadArchived) {
  const std::string thread_id = start_held_archive();
  answers = {1};
  delegate->terminate();
  nova::drain_main_queue();
  ASSERT_EQ(alert_titles(), std::vector<std::string>{"Pending Operations"});
  EXPECT_THAT(alerts[0].detail, ::testing::EndsWith(" has pending operations"));
  EXPECT_FALSE(delegate->window->get_visible());
  tick();
  if (manager->acting() > 0) {
    EXPECT_FALSE(ending()) << "the batch still runs";
  }
  ASSERT_TRUE(wait_until([&] { return manager->acting() == 0; }));
  EXPECT_FALSE(ending()) << "no tick since the batch ended";
  tick();
  ASSERT_TRUE(ended());
  EXPECT_EQ(fake_labels(thread_id).count("INBOX"), 0u);
}

TEST_F(QuitSequence, QuitInSendingAndPendingEndsAtOnceDirtyAndTheNextStartRetriesTheHeldArchive) {
  // The held call is refused once it is let go: only the next start's retry can archive. Eleven
  // threads make one command of two records below a group record, which the retry round takes
  // up (a command of a single record is never retried).
  const std::string thread_id = start_held_archive(400, 10);
  const std::string send = mark_send();
  snapshot_at_exit = true;
  answers = {2, 2};
  delegate->terminate();
  ASSERT_TRUE(ended());
  EXPECT_EQ(alert_titles(), (std::vector<std::string>{"Sending Messages", "Pending Operations"}));
  EXPECT_TRUE(life_cycle.dirty_close);
  EXPECT_EQ(delegate->app_close_timer, nullptr);
  // The process that quit would be gone with its batches: here they end unheard (the archive
  // refused at google-fake).
  clear_send(send);
  ASSERT_TRUE(wait_until([&] { return manager->acting() == 0; }));
  ASSERT_EQ(fake_labels(thread_id).count("INBOX"), 1u);

  // The next start, on the store as the end left it on disk: the reset finds the archive's
  // records that were running and marks them failed.
  auto next_stack = snapshot.open();
  nova::data::Stack::set_default_stack(next_stack);
  auto next = std::make_unique<VLMActionManager>(VLMPublishedFolder::shared(), [] { return VLMActionManager::ThreadRefs{}; });
  auto retry_clock = std::make_shared<nova::ManualClock>();
  auto network_back = std::make_shared<VLMSettableActionReachability>(false);
  next->retry_clock = retry_clock;
  next->set_reachability(network_back);
  next->reset_pending_actions();
  ASSERT_TRUE(wait_until([&] { return next->retry_timer() != nullptr; }));
  const auto archive_states = [&] {
    return next_stack->perform_read([&](Transaction& t) {
      std::multiset<std::string> states;
      static const char* names[] = {"created", "running", "retryng", "done", "failed", "canceled"};
      for (const VLMAction& record : VLMAction::fetch(t, VLMAction::request())) {
        if (record.action_type() == "action_archive" || record.action_type() == "action_group")
          states.insert(record.action_type().value_or("") + " " + names[record.action_run_state()]);
      }
      return states;
    });
  };
  EXPECT_EQ(archive_states(), (std::multiset<std::string>{"action_archive failed", "action_archive failed",
                                                          "action_group failed"}));

  // The network is back: the retry round runs the group again, and every thread ends archived.
  network_back->set_reachable(true);
  ASSERT_TRUE(wait_until([&] { return fake_labels(thread_id).count("INBOX") == 0; }, std::chrono::seconds(60)));
  ASSERT_TRUE(wait_until([&] { return next->acting() == 0; }));
  EXPECT_EQ(archive_states(), (std::multiset<std::string>{"action_archive done", "action_archive done",
                                                          "action_group done"}));
  next.reset();
  nova::data::Stack::set_default_stack(nullptr);
}

TEST_F(QuitSequence, ThePollAndTheEndWaitForComposerSavesStillQueued) {
  auto launcher = std::make_shared<PendingSavesLauncher>();
  VLMComposerLauncher::install(launcher);
  open_composer("saved late");
  launcher->pending = 1;
  answers = {1};
  delegate->terminate();
  nova::drain_main_queue();
  tick();
  EXPECT_FALSE(ending()) << "a composer save is still queued";
  launcher->pending = 0;
  tick();
  ASSERT_TRUE(ended());

  // The "Quit" path does not end before the saves either.
  auto again = std::make_shared<VLMAppDelegate>();
  again->post_load_targets.life_cycle = &second_life_cycle;
  again->post_load_targets.reachability = &reachability;
  again->quit_targets.actions = manager.get();
  int second_exits = 0;
  again->quit_targets.exit = [&] { ++second_exits; };
  launcher->pending = 1;
  again->quit_without_questions("test");
  nova::drain_main_queue();
  EXPECT_TRUE(again->process_end && again->process_end->started());
  EXPECT_EQ(second_exits, 0);
  launcher->pending = 0;
  EXPECT_TRUE(wait_until([&] { return second_exits == 1; }));
}

TEST_F(QuitSequence, QuitNowFromTheNotificationEndsAtOnceWithTheDraftsSaved) {
  auto composer = open_composer("saved by Quit Now");
  mark_send();
  answers = {1};  // "Quit" in Editing Draft
  delegate->terminate();
  nova::drain_main_queue();
  ASSERT_TRUE(life_cycle.terminating);
  EXPECT_EQ(composer->saves, 1);
  tick();
  EXPECT_FALSE(ending());
  // The notification's button: the "Quit" path, at once.
  delegate->quit_now();
  ASSERT_TRUE(ended());
  EXPECT_TRUE(life_cycle.dirty_close);
  EXPECT_THAT(drafts_at_exit, ::testing::Contains("saved by Quit Now"));
}

}  // namespace
