// Sending from composer windows over a store, the draft actions recorded: the send buttons for
// each kind of message (and their picture), the checks' sheets stopping a send and letting the
// next one ask again, a second request while sending, the send's save and its action, the
// archive flag of the second button, a failed save that brings the window back, and the
// attachment download window the compose command shows before a forward's composer.
#include "composer/ComposerFixture.h"

#include "Composer/Buttons/VLMComposerButtonsViewController.h"
#include "Composer/Send/VLMComposerFetchAttachmentsViewController.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Store/Threads/VLMThreadUtility.h"
#include "Toolkit/Windows/VLMGenericWindowController.h"
#include "Toolkit/Windows/VLMPresenterUtility.h"
#include "support/LogCapture.h"
#include "support/TextCount.h"

#include <gtkmm/label.h>
#include <gtkmm/window.h>

namespace {

using nova::test::wait_until;

using nova::test::count_of;

// Fixture for the part of a send that lies before the network: the checks, the window, the save
// and the action that is handed over. Actions are recorded, so commands_of() shows which were
// asked for and with what settings. The sheets are answered from answers and noted in alerts,
// which lets a test follow a send from the click to its recorded command without a server.
class ComposerSendWindowTest : public ComposerFixture {
 protected:
  void SetUp() override {
    ComposerFixture::SetUp();
    // The answered message's thread lies in Ann's Inbox.
    stack->perform_sync([&](Transaction& t) {
      // The reply tests need this thread to count as lying in the Inbox, since the archive button
      // depends on it; refreshing the thread brings its stored state in line with its messages.
      VLMThread thread = VLMMessage(t.object(answered)).thread();
      VLMThreadUtility::refresh_thread(thread, t);
      return 0;
    });
    // The preference is shared data that outlives a test, so it is put to 0 both before and after
    // each one.
    set_preference(0);
  }
  void TearDown() override {
    set_preference(0);
    ComposerFixture::TearDown();
  }

  static void set_preference(std::int64_t send_and_archive) {
    VLMPreferenceData::shared().set_value(vlm_pref::send_and_archive, send_and_archive);
    // Setting the value is not the end of the change; the wait makes sure that a composer opened
    // next sees it.
    VLMPreferenceData::shared().wait_until_idle();
  }

  // The recipient pane's change: one more address of that kind.
  void add_recipient(const std::shared_ptr<VLMComposerViewController>& composer, recipient_type type,
                     const std::string& mail) {
    const auto& message = composer->composer_message();
    // The list is copied, extended and set as a whole, because the setter replaces the recipients
    // of that kind. The addresses already there are kept.
    auto list = message->recipients_of_type(type);
    list.emplace_back(mail);
    message->set_recipients_of_type(type, list);
    message->mark_modified();
    // The buttons follow the change through the main queue, so it is drained before the caller
    // reads their state.
    nova::drain_main_queue();
  }
  void set_subject(const std::shared_ptr<VLMComposerViewController>& composer, const std::string& subject) {
    composer->composer_message()->set_subject(subject);
    composer->composer_message()->mark_modified();
    nova::drain_main_queue();
  }
  static VLMComposerButtonsViewController& buttons_of(const std::shared_ptr<VLMComposerViewController>& composer) {
    return dynamic_cast<VLMComposerButtonsViewController&>(*composer->buttons_controller());
  }
  // Which buttons show, and whether they are enabled.
  static std::string buttons_state(const std::shared_ptr<VLMComposerViewController>& composer) {
    auto& buttons = buttons_of(composer);
    std::string state;
    // The fixed order, Send first, makes the result comparable as text. Hidden buttons are left
    // out, and the sign after a title is + for enabled and - for disabled: "Send+ Send And
    // Archive+" means both are shown and usable, "Send-" means Send alone and disabled.
    for (const auto& button : {buttons.send_btn(), buttons.send_and_archive_btn()}) {
      if (button->hidden()) continue;
      if (!state.empty()) state += " ";
      state += button->label()->text_layer->text() + (button->enabled ? "+" : "-");
    }
    return state;
  }
  bool window_shown(const std::shared_ptr<VLMComposerViewController>& composer) {
    // A composer without a window counts as not shown, so this can also be asked after the window
    // has been let go.
    return composer->window() && composer->window()->get_visible();
  }
};

TEST_F(ComposerSendWindowTest, ANewMessageShowsOnlySendDisabledUntilItHasARecipient) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  EXPECT_EQ(buttons_state(composer), "Send-");
  // The sizes below come from layout, which needs the window to have gone through its frames
  // first.
  ASSERT_TRUE(nova::test::wait_frames(*composer->window(), 2));
  EXPECT_EQ(buttons_of(composer).send_btn()->name(), "send_btn");
  EXPECT_EQ(buttons_of(composer).send_btn()->frame().size.width, 80);
  EXPECT_EQ(buttons_of(composer).send_btn()->frame().size.height, 24);
  add_recipient(composer, recipient_type::to, "bob@example.org");
  EXPECT_EQ(buttons_state(composer), "Send+");
  composer->composer_message()->set_recipients_of_type(recipient_type::to, {});
  composer->composer_message()->mark_modified();
  nova::drain_main_queue();
  EXPECT_EQ(buttons_state(composer), "Send-") << "removing the last recipient disables it again";
}

TEST_F(ComposerSendWindowTest, TheArchiveButtonShowsForAnInboxReplyWhenTheUserWantsIt) {
  set_preference(1);
  // A reply has a recipient from the start, so its buttons are enabled. A forward and a new
  // message begin without one, and neither offers the archive button although the preference is
  // on.
  const struct {
    composer_type type;
    const char* shown;
  } cases[] = {
      {composer_type::reply, "Send+ Send And Archive+"},
      {composer_type::reply_all, "Send+ Send And Archive+"},
      {composer_type::forward, "Send-"},
      {composer_type::new_message, "Send-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.type));
    auto composer = launch(c.type);
    ASSERT_TRUE(composer);
    EXPECT_EQ(buttons_state(composer), c.shown);
  }
  set_preference(0);
  auto composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  EXPECT_EQ(buttons_state(composer), "Send+") << "the preference off";

  // The picture: a reply with both buttons.
  set_preference(1);
  auto both = launch(composer_type::reply);
  ASSERT_TRUE(both);
  auto& archive = *buttons_of(both).send_and_archive_btn();
  auto& send = *buttons_of(both).send_btn();
  ASSERT_TRUE(nova::test::wait_frames(*both->window(), 3));
  // With the 80-wide Send button, a pane 600 wide has Send from 510 to 590 and the archive button
  // from 385 to 505: a gap of 5 between them and a margin of 10 at the right.
  EXPECT_EQ(archive.frame().max_x() + 5, send.frame().min_x());
  EXPECT_EQ(archive.frame().size.width, 120);
  EXPECT_EQ(send.frame().max_x() + 10, buttons_of(both).layer_controller()->my_host_layer->bounds().size.width);
  const auto shot = nova::test::artifact("send-buttons.png");
  ASSERT_TRUE(nova::test::save_png(*both->window(), shot));
  const nova::test::Picture picture(shot);
  ASSERT_TRUE(picture.loaded());
  // The middle of the enabled Send button is filled with the accent colour.
  auto& pane = buttons_of(both).view();
  double x = 0, y = 0;
  // Button frames are in the pane's coordinates while the picture is of the whole window, so the
  // point is translated first. It lies 4 in from the button's left edge at half its height.
  ASSERT_TRUE(pane.translate_coordinates(*both->window(), send.frame().min_x() + 4, send.frame().mid_y(), x, y));
  const nova::test::Rgb filled = picture.at(static_cast<int>(x), static_cast<int>(y));
  // Limits instead of an exact colour leave room for small differences in rendering; a high red
  // with a low green is enough to tell the fill from a grey or white one.
  EXPECT_GT(filled.red, 170) << filled.red << "," << filled.green << "," << filled.blue;
  EXPECT_LT(filled.green, 90);
}

TEST_F(ComposerSendWindowTest, OnlyAReplyToAddressKeepsBothButtonsDisabled) {
  set_preference(1);
  auto composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  // Not marked as modified here, because add_recipient() does that and drains the queue for both
  // changes together.
  composer->composer_message()->set_recipients_of_type(recipient_type::to, {});
  add_recipient(composer, recipient_type::replyto, "list@example.org");
  EXPECT_EQ(buttons_state(composer), "Send- Send And Archive-");
}

TEST_F(ComposerSendWindowTest, AStoppedSendLeavesTheComposerAsItWasAndTheNextSendAsksAgain) {
  nova::test::LogCapture log;
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  // Each value is the index of the button that the next sheet is answered with.
  answers = {0};
  composer->composer_send(0);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message, "No recipients");
  EXPECT_TRUE(alerts[0].sheet) << "a sheet on the composer's window";
  EXPECT_FALSE(composer->sending);
  EXPECT_TRUE(window_shown(composer));

  add_recipient(composer, recipient_type::to, "bob@example.org");
  set_subject(composer, "");
  answers = {1};  // Dismiss
  composer->composer_send(0);
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[1].message, "Empty Subject");
  EXPECT_FALSE(composer->sending);
  EXPECT_TRUE(window_shown(composer));
  // Neither of the two stopped attempts may have handed a send over.
  EXPECT_TRUE(commands_of(vlm_action_type::send_draft).empty());

  // The subject is still empty, so the same sheet comes up again as the third alert: the earlier
  // Dismiss is not remembered as an answer.
  edit(composer, "Words to send");
  answers = {0};  // Send Anyway
  composer->composer_send(0);
  // Called straight after the first, with no turn of the main queue between them, so it finds the
  // composer already sending. It leaves a line in the log and shows no sheet, which keeps the
  // alerts at 3 and the sends at 1.
  composer->composer_send(0);
  EXPECT_EQ(alerts.size(), 3u) << "the second request asks nothing";
  EXPECT_EQ(count_of(log.text(), "already sending"), 1u);
  EXPECT_TRUE(composer->sending);
  EXPECT_FALSE(window_shown(composer)) << "the window goes at once";
  ASSERT_TRUE(wait_until([&] { return !commands_of(vlm_action_type::send_draft).empty(); }));
  // The composer is let go after its save, so this wait also covers the stored text that is read
  // at the end.
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  const auto sends = commands_of(vlm_action_type::send_draft);
  ASSERT_EQ(sends.size(), 1u);
  const auto& info = *sends[0].draft_info;
  EXPECT_EQ(info.delete_local, 1);
  EXPECT_EQ(info.include_attachments, 1);
  EXPECT_EQ(info.end_editing, 1);
  EXPECT_EQ(info.send_archive, 0);
  EXPECT_TRUE(commands_of(vlm_action_type::update_draft).empty()) << "the send uploads, not an update";
  EXPECT_NE(stored_html().find("Words to send"), std::string::npos) << "the last words are in the sent draft";
}

TEST_F(ComposerSendWindowTest, SendAndArchiveAsksTheSendToArchive) {
  set_preference(1);
  auto composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  auto& archive = *buttons_of(composer).send_and_archive_btn();
  // The click goes through the button's own block, so what is tested is the button's wiring to the
  // archive flag and not a direct call to composer_send.
  archive.click_block(archive);
  ASSERT_TRUE(wait_until([&] { return !commands_of(vlm_action_type::send_draft).empty(); }));
  EXPECT_EQ(commands_of(vlm_action_type::send_draft)[0].draft_info->send_archive, 1);
  EXPECT_TRUE(alerts.empty());
}

TEST_F(ComposerSendWindowTest, AStoreFailureDuringTheSendsSaveBringsTheWindowBackWithItsText) {
  auto composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  edit(composer, " typed just before sending");
  std::string zguid;
  // Suspending the queue holds the save between its request and its store step. That gap gives the
  // test time to change the draft underneath it.
  composer->composer_queue->set_suspended(true);
  composer->composer_send(0);
  EXPECT_FALSE(window_shown(composer));
  // The save must be waiting before the zguid is changed, or the change could come too early for
  // the case under test.
  ASSERT_TRUE(wait_until([&] { return VLMComposerViewController::pending_saves() == 1; }));
  // The store step cannot find the draft by its zguid while the save runs.
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage d(t.object(draft));
    zguid = d.zguid();
    // The old value is kept in zguid, so that it can be put back at the end.
    d.set_zguid(std::string("5f0e3c1a-0000-4000-8000-000000000009"));
    return 0;
  });
  composer->composer_queue->set_suspended(false);
  // The window and the alert come back separately, so both are awaited before the state is
  // checked.
  ASSERT_TRUE(wait_until([&] { return window_shown(composer) && !alerts.empty(); }));
  EXPECT_FALSE(composer->sending);
  EXPECT_NE(composer->composer_message()->html().find("typed just before sending"), std::string::npos);
  EXPECT_TRUE(composer->composer_message()->is_modified()) << "the next save takes the text again";
  // The composer is back in normal editing: it is no longer sending, its text is still marked as
  // modified and auto-save runs again.
  EXPECT_TRUE(composer->auto_save_timer);
  EXPECT_EQ(manager->composers().size(), 1u);
  EXPECT_TRUE(commands_of(vlm_action_type::send_draft).empty());
  // The draft gets its own zguid back, so the store matches the open composer again before the
  // fixture closes it.
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage(t.object(draft)).set_zguid(zguid);
    return 0;
  });
}

TEST_F(ComposerSendWindowTest, TheDownloadWindowShowsWhileAForwardsAttachmentsComeThenTheComposerFollows) {
  // The list of presented windows is shared, so the end of the test compares with this starting
  // count instead of with zero.
  const std::size_t presented = VLMPresenterUtility::presented_window_controllers().size();
  const auto view = manager->show_fetching_view();
  ASSERT_TRUE(view);
  auto fetching = std::static_pointer_cast<VLMComposerFetchAttachmentsViewController>(view);
  // Presenting waits for this delay on the test clock; without the step the window would never be
  // mapped.
  clock->advance(VLMPresenterUtility::delay);
  Gtk::Window* window = nullptr;
  ASSERT_TRUE(wait_until([&] {
    // Fetched anew at each try, since the controller may have no window until it is presented.
    window = fetching->window();
    return window && window->get_mapped();
  }));
  EXPECT_EQ(std::string(fetching->label()->get_text()), "Downloading Attachments...");
  EXPECT_FALSE(window->get_deletable());
  EXPECT_FALSE(window->get_resizable());
  EXPECT_EQ(fetching->preferred_content_size()->width, 300);
  EXPECT_EQ(fetching->preferred_content_size()->height, 100);

  bool continued = false;
  // The callback has to wait until the download window is dismissed, and that takes the same delay
  // on the clock. Draining the queue alone must therefore not run it; advancing the clock does.
  manager->delay_then_continue(view, [&] { continued = true; });
  nova::drain_main_queue();
  EXPECT_FALSE(continued) << "the window goes first";
  clock->advance(VLMPresenterUtility::delay);
  ASSERT_TRUE(wait_until([&] { return continued; }));
  EXPECT_TRUE(wait_until([&] { return VLMPresenterUtility::presented_window_controllers().size() == presented; }));
}

}  // namespace
