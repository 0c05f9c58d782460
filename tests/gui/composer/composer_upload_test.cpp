// Composer saves with the real draft operations, against google-fake: Alice's composer opened
// through the manager, its auto-save on the test clock, its uploads run by an action manager of
// the test's own, and what the fake was asked for.
#include "ComposerHarness.h"
#include "Drafts/DraftNetTest.h"

#include "Composer/Controller/VLMComposerViewController.h"
#include "Composer/Manager/VLMComposerMacManager.h"
#include "Composer/Window/VLMComposerWindow.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Network/VLMReachability.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/System/NetworkMonitor/NetworkMonitor.h"
#include "Platform/System/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "guisupport/GuiTest.h"
#include "support/LogCapture.h"
#include "support/TextCount.h"

#include <gtkmm/window.h>

#include <algorithm>
#include <atomic>

namespace {

using namespace nova::test;

// Runs real composers against the store and fake server inherited from DraftNetTest. A save starts
// when tick() moves the manual clock, and the draft actions it starts go through the runner taken
// from `actions`. A test therefore goes edit, tick, actions_done, and only then reads the store or
// the list of requests; reading earlier would race with work still under way.
class ComposerUploadTest : public DraftNetTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    DraftNetTest::SetUp();
    harness.set_up(files().parent_path() / "RenderComposer", network, actions.runner());
    // Records the message in place of a dialog, so a test can require that no alert came up. The
    // lambda captures `this`, which is why TearDown clears the responder.
    nova::ui::set_alert_responder([this](const nova::ui::AlertContent& content, bool) {
      alerts.push_back(content.message);
      return -1;
    });
  }
  void TearDown() override {
    // Closing comes first because it can itself start an action, such as the discard of an
    // untouched draft; that action is then waited for while the composer manager and the harness
    // still exist.
    ComposerHarness::close_all(*composers);
    actions_done();
    composers.reset();
    harness.tear_down();
    nova::ui::set_alert_responder(nullptr);
    DraftNetTest::TearDown();
  }

  // A new message from Alice's Inbox, opened as the compose command opens it.
  std::shared_ptr<VLMComposerViewController> launch() {
    VLMComposerInfo info;
    stack().perform_read([&](Transaction& t) {
      info.selected_folder = VLMShadowRef<VLMFolder>(folder(t, "INBOX"));
      return 0;
    });
    info.type = composer_type::new_message;
    composers->launch_composer(info);
    auto found = ComposerHarness::wait_for_new(*composers, seen);
    // Remembers which stored message this composer edits, so that stored(draft) and
    // fake_drafts(draft) look at the same one. It keeps its old value if no composer appeared.
    if (found && found->draft_monitor) draft = found->draft_monitor->object();
    return found;
  }
  ComposerTestPane& pane_of(const std::shared_ptr<VLMComposerViewController>& composer) {
    return ComposerHarness::pane_of(composer);
  }
  void edit(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& words) {
    ComposerHarness::edit(composer, words);
  }
  void tick() {
    // One whole interval makes the auto-save timer due, and the drain runs what is queued on the
    // main queue. The save may still be going on afterwards, so callers wait with actions_done().
    clock->advance(VLMComposerViewController::auto_save_interval);
    nova::drain_main_queue();
  }
  // Every composer save committed and every draft action it started answered.
  bool actions_done() { return actions.done(); }
  // Counts the requests whose api_method begins with the prefix: find() gives 0 only for a match
  // at the start, and the comparison adds 1 or 0. One drafts.create and one drafts.update give 2;
  // a request without api_method adds nothing.
  int drafts_requests() {
    int count = 0;
    for (const auto& request : requests())
      count += request.value("api_method", "").find("gmail.users.drafts.") == 0;
    return count;
  }

  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  // Members are built in declaration order, so `clock` has to stand above this line. Standing
  // above `composers`, this is also destroyed after it.
  nova::ScopedClock use_clock{clock};
  std::shared_ptr<nova::ScriptedNetworkMonitor> network = std::make_shared<nova::ScriptedNetworkMonitor>(true);
  std::shared_ptr<VLMComposerMacManager> composers = std::make_shared<VLMComposerMacManager>();
  ComposerHarness harness;
  std::vector<std::shared_ptr<VLMComposerViewController>> seen;
  CountedComposerActions<std::unique_ptr<VLMActionManager>> actions{manager};
  std::vector<std::string> alerts;
  ObjectId draft;
};

TEST_F(ComposerUploadTest, AnEditAndATickSaveOnceAndMakeTheGmailDraftThenTheNextUpdatesIt) {
  LogCapture log;
  auto composer = launch();
  ASSERT_TRUE(composer);
  // This tick comes before any edit, so the create request counted later can only come from the
  // edit.
  tick();
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(drafts_requests(), 0) << "an untouched composer uploads nothing";

  edit(composer, "First words");
  tick();
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(count_of(log.text(), "auto_saved "), 1u);
  EXPECT_NE(stored(draft).html.find("First words"), std::string::npos);
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.update"), 0);
  EXPECT_FALSE(stored(draft).draft_id.empty());
  ASSERT_EQ(fake_drafts(draft).size(), 1u);

  edit(composer, " and more");
  tick();
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(count_of(log.text(), "auto_saved "), 2u);
  // The counts run over the whole test: create staying at 1 while update goes from 0 to 1 shows
  // that the second save reused the Gmail draft.
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.update"), 1);
  EXPECT_EQ(fake_drafts(draft).size(), 1u);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerUploadTest, AnUntouchedNewComposerClosedAsksDraftsForNothing) {
  auto composer = launch();
  ASSERT_TRUE(composer);
  const ObjectId made = draft;
  // Without this check the last expectations would also hold for a draft that had never been
  // stored.
  ASSERT_TRUE(stored(made).exists);
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return composers->composers().empty(); }));
  ASSERT_TRUE(actions_done());
  EXPECT_EQ(actions.started.load(), 1) << "the discard of the draft";
  EXPECT_EQ(drafts_requests(), 0);
  // Holds if the message is gone, and also if it is still stored but no longer in drafts.
  EXPECT_FALSE(stored(made).exists && stored(made).in_drafts);
  EXPECT_TRUE(alerts.empty());
}

}  // namespace
