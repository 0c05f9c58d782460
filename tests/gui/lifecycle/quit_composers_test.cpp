// Quitting with real composer windows open: the delegate's "Editing Draft" question answered
// "Quit" force-closes each composer, whose save runs on its own composer queue; the process ends
// only once every draft is committed, whatever queue is held back. The uploads run against
// google-fake on the test's action manager.
#include "Actions/ActionNetTest.h"
#include "StoreSnapshot.h"
#include "../composer/ComposerHarness.h"

#include "Actions/Manager/VLMActionReachability.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "App/Delegate/VLMAppDelegate.h"
#include "App/LifeCycle/VLMAppLifeCycle.h"
#include "App/Main/VLMMainWindow.h"
#include "App/Quit/VLMProcessEnd.h"
#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Core/Concurrency/VLMRepeater.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Drafts/Operations/VLMDraftOperationsInstall.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "guisupport/GuiTest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <map>

using namespace nova::test;

namespace {

class QuitWithComposers : public ActionNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    ActionNetTest::SetUp();
    vlm_install_draft_operations();
    harness.set_up(files().parent_path() / "RenderComposer", network,
                   [this](VLMActionCommand command) { manager->run_action(std::move(command)); });
    VLMComposerLauncher::install(composers);

    delegate->window = std::make_unique<VLMMainWindow>(Glib::RefPtr<Gtk::Application>());
    delegate->window->present();
    delegate->post_load_targets.life_cycle = &life_cycle;
    delegate->post_load_targets.reachability = &reachability;
    delegate->quit_targets.actions = manager.get();
    delegate->quit_targets.clock = quit_clock;
    delegate->quit_targets.exit = [this] {
      ++exits;
      store_closed = !nova::data::Stack::default_stack();
      for (const std::string& words : watched) uploaded_at_exit[words] = fake_drafts_with(words);
      if (snapshot_at_exit) snapshot.take(stack().file());
    };
    reachability.start_listening();
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content.message);
      if (answers.empty()) return -1;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    });
  }
  void TearDown() override {
    manager->action_local_queue.set_suspended(false);
    manager->sender_queue.set_suspended(false);
    for (const auto& composer : opened) composer->composer_queue->set_suspended(false);
    ComposerHarness::close_all(*composers);
    wait_until([&] { return manager->acting() == 0; });
    nova::drain_main_queue();
    VLMComposerLauncher::install(nullptr);
    nova::ui::set_alert_responder({});
    if (delegate->window) delegate->window->hide();
    delegate->app_close_timer.reset();
    opened.clear();
    composers.reset();
    harness.tear_down();
    ActionNetTest::TearDown();
  }

  // A new message from the Inbox in a composer window of the manager's, with the words typed.
  std::shared_ptr<VLMComposerViewController> open_composer(const std::string& words) {
    VLMComposerInfo info;
    stack().perform_read([&](Transaction& t) {
      info.selected_folder = VLMShadowRef<VLMFolder>(folder(t, "INBOX"));
      return 0;
    });
    info.type = composer_type::new_message;
    composers->launch_composer(info);
    auto found = ComposerHarness::wait_for_new(*composers, opened);
    if (found && !words.empty()) ComposerHarness::edit(found, words);
    return found;
  }

  // One tick of the quit poll.
  void tick() {
    ASSERT_TRUE(delegate->app_close_timer);
    const auto ticks = delegate->app_close_timer->tick_count();
    quit_clock->advance(std::chrono::seconds(1));
    ASSERT_TRUE(wait_until([&] { return delegate->app_close_timer->tick_count() > ticks; }));
    nova::drain_main_queue();
  }
  bool ending() const { return delegate->process_end && delegate->process_end->started(); }

  // The drafts google-fake holds that have every one of the words.
  std::size_t fake_drafts_with(const std::string& words) {
    return ok(gmail + "/drafts?q=" + url_encode(words)).value("drafts", nlohmann::json::array()).size();
  }

  std::shared_ptr<nova::ManualClock> composer_clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{composer_clock};
  std::shared_ptr<nova::ManualClock> quit_clock = std::make_shared<nova::ManualClock>();
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  std::shared_ptr<VLMComposerMacManager> composers = std::make_shared<VLMComposerMacManager>();
  std::vector<std::shared_ptr<VLMComposerViewController>> opened;
  ComposerHarness harness;
  std::shared_ptr<VLMAppDelegate> delegate = std::make_shared<VLMAppDelegate>();
  VLMAppLifeCycle life_cycle;
  std::shared_ptr<nova::ScriptedNetworkMonitor> life_cycle_network = std::make_shared<nova::ScriptedNetworkMonitor>();
  VLMReachability reachability{life_cycle_network};
  std::vector<std::string> alerts;
  std::deque<int> answers;
  int exits = 0;
  bool store_closed = false;
  // Words typed in composers, and how many of the fake's drafts hold each when the process ends.
  std::vector<std::string> watched;
  std::map<std::string, std::size_t> uploaded_at_exit;
  bool snapshot_at_exit = false;
  StoreSnapshot snapshot;  // taken at the exit, when asked
};

TEST_F(QuitWithComposers, QuitInEditingDraftEndsOnlyAfterEveryComposersDraftIsCommitted) {
  watched = {"First composer words", "Second composer words", "Third composer words"};
  auto first = open_composer(watched[0]);
  auto second = open_composer(watched[1]);
  auto third = open_composer(watched[2]);
  ASSERT_TRUE(first && second && third);
  first->composer_queue->set_suspended(true);

  answers = {1};  // "Quit"
  delegate->terminate();
  nova::drain_main_queue();
  EXPECT_EQ(alerts, std::vector<std::string>{"Editing Draft"});
  ASSERT_TRUE(life_cycle.terminating);
  for (const auto& composer : {first, second, third}) EXPECT_TRUE(composer->force_closing());
  // The two free composers' saves commit; the first's stays queued.
  ASSERT_TRUE(wait_until([] { return VLMComposerViewController::pending_saves() == 1; }));
  ASSERT_TRUE(wait_until([&] { return manager->acting() == 0; }));
  tick();
  tick();
  EXPECT_FALSE(ending()) << "the first composer's draft is not committed";
  EXPECT_EQ(exits, 0);

  first->composer_queue->set_suspended(false);
  ASSERT_TRUE(wait_until([] { return VLMComposerViewController::pending_saves() == 0; }));
  ASSERT_TRUE(wait_until([&] {
    nova::drain_main_queue();
    return composers->composers().empty() && manager->acting() == 0;
  }));
  ASSERT_TRUE(wait_until([&] {
    if (!ending()) tick();
    return exits > 0;
  }));
  EXPECT_TRUE(store_closed);
  // Each saved draft went on to Gmail (uploaded with delete_local, it leaves the store's Drafts).
  for (const std::string& words : watched) EXPECT_EQ(uploaded_at_exit[words], 1u) << words;
}

// The quit without questions (a signal, "Quit Now") does not wait for uploads: one that has not
// run when the process is gone stays as its record, and the next start uploads the draft.
TEST_F(QuitWithComposers, AnUploadTheQuitDidNotWaitForRunsAtTheNextStart) {
  const std::shared_ptr<nova::data::Stack> this_run = nova::data::Stack::default_stack();
  watched = {"Laterword typed last"};
  auto composer = open_composer("Earlier words");
  ASSERT_TRUE(composer);
  // An auto-save puts the draft on Gmail: from now on it is online.
  composer_clock->advance(VLMComposerViewController::auto_save_interval);
  ASSERT_TRUE(wait_until([&] {
    nova::drain_main_queue();
    return manager->acting() == 0 && fake_drafts_with("Earlier words") == 1;
  }));
  ComposerHarness::pane_of(composer).type(" " + watched[0]);
  // The uploads asked for from now on have not run when the process ends.
  manager->sender_queue.set_suspended(true);
  snapshot_at_exit = true;
  delegate->quit_without_questions("test");
  // The end asks again for the saves and records on the current clock.
  ASSERT_TRUE(wait_until([&] {
    composer_clock->advance(VLMProcessEnd::save_poll);
    return exits > 0;
  }));
  EXPECT_EQ(uploaded_at_exit[watched[0]], 0u);

  // The next start, on the store as the end left it on disk.
  auto next_stack = snapshot.open();
  nova::data::Stack::set_default_stack(next_stack);
  auto next = std::make_unique<VLMActionManager>(VLMPublishedFolder::shared(), [] { return VLMActionManager::ThreadRefs{}; });
  next->retry_clock = std::make_shared<nova::ManualClock>();
  next->set_reachability(std::make_shared<VLMSettableActionReachability>(false));
  next->reset_pending_actions();
  EXPECT_TRUE(wait_until([&] { return fake_drafts_with(watched[0]) == 1; }, std::chrono::seconds(60)))
      << "the draft as last saved never reached Gmail";
  EXPECT_TRUE(wait_until([&] { return next->acting() == 0 && next->handing_over() == 0; }));
  next.reset();
  // This run's batch, which the process that quit would have taken with it.
  manager->sender_queue.cancel_all_operations();
  manager->sender_queue.set_suspended(false);
  nova::data::Stack::set_default_stack(this_run);
}

// What keeps a forced close's work out of the quit's sight for a while: the page not yet read
// back (a busy page answers late), or the upload's record not yet made (a busy store).
struct HeldStep {
  const char* name;
  void (*hold)(ComposerTestPane& page, nova::OperationQueue& records);
  void (*release)(ComposerTestPane& page, nova::OperationQueue& records);
};

class QuitWhileHeld : public QuitWithComposers, public ::testing::WithParamInterface<HeldStep> {};

TEST_P(QuitWhileHeld, QuitWithUnsavedTypingEndsOnlyOnceTheDraftIsStoredAndUploaded) {
  auto composer = open_composer("");
  ASSERT_TRUE(composer);
  ComposerTestPane& page = ComposerHarness::pane_of(composer);
  // Typed last: the page has the words, the message does not have them yet.
  watched = {"Farewellword typed before quitting"};
  page.type(" " + watched[0]);
  GetParam().hold(page, manager->action_local_queue);

  answers = {1};  // "Quit" in "Editing Draft"
  delegate->terminate();
  nova::drain_main_queue();
  ASSERT_TRUE(life_cycle.terminating);
  tick();
  if (!ending()) tick();
  EXPECT_FALSE(ending()) << "the draft's save or its upload is still on its way";
  EXPECT_EQ(exits, 0);

  GetParam().release(page, manager->action_local_queue);
  ASSERT_TRUE(wait_until([&] {
    if (!ending()) tick();
    return exits > 0;
  }));
  EXPECT_TRUE(store_closed);
  EXPECT_EQ(uploaded_at_exit[watched[0]], 1u) << "the draft reached Gmail before the process ended";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, QuitWhileHeld,
    ::testing::Values(HeldStep{"PageReadLate", [](ComposerTestPane& page, nova::OperationQueue&) { page.hold_reads = true; },
                               [](ComposerTestPane& page, nova::OperationQueue&) { page.answer_reads(); }},
                      HeldStep{"UploadRecordMadeLate",
                               [](ComposerTestPane&, nova::OperationQueue& records) { records.set_suspended(true); },
                               [](ComposerTestPane&, nova::OperationQueue& records) { records.set_suspended(false); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
