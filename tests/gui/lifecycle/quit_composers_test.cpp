// Quitting with real composer windows open: the delegate's "Editing Draft" question answered
// "Quit" force-closes each composer, whose save runs on its own composer queue; the process ends
// only once every draft is committed, whatever queue is held back. The uploads run against
// google-fake on the test's action manager.
#include "Actions/ActionNetTest.h"
#include "../composer/ComposerHarness.h"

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
      drafts_at_exit = stored_draft_bodies();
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
    if (found) ComposerHarness::edit(found, words);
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

  // The bodies of the local drafts in the store's file, read through a stack of its own.
  std::vector<std::string> stored_draft_bodies() {
    nova::data::StoreKey key;
    key.fill(0x5A);
    auto reopened = vlm_open_store_stack(stack().file(), std::make_shared<nova::data::FixedKeyProvider>(key));
    return reopened->perform_read([](Transaction& t) {
      std::vector<std::string> bodies;
      for (const VLMLocalMessage& draft : VLMLocalMessage::fetch(t, VLMLocalMessage::request()))
        if (draft.local_draft() == 1) bodies.push_back(draft.html().value_or(""));
      return bodies;
    });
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
  std::vector<std::string> drafts_at_exit;
};

MATCHER_P(Holds, words, "") { return arg.find(words) != std::string::npos; }

TEST_F(QuitWithComposers, QuitInEditingDraftEndsOnlyAfterEveryComposersDraftIsCommitted) {
  auto first = open_composer("First composer words");
  auto second = open_composer("Second composer words");
  auto third = open_composer("Third composer words");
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
  tick();
  ASSERT_TRUE(wait_until([&] { return exits > 0; }));
  EXPECT_TRUE(store_closed);
  EXPECT_THAT(drafts_at_exit, ::testing::IsSupersetOf({Holds("First composer words"), Holds("Second composer words"),
                                                      Holds("Third composer words")}));
}

}  // namespace
