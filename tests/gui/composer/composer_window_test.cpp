// Composer windows: opening through the manager (size, saved size, the Gmail draft lookup,
// failures), auto-save on the test clock (saves, uploads, skips, offline, failures that keep
// the text) and every way of closing (silent, the sheet's three answers, a failed save, the
// last keystrokes, the forced close of quitting).
#include "ComposerFixture.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Enums/VLMActionType.h"
#include "support/LogCapture.h"
#include "support/TextCount.h"
#include "guisupport/XInput.h"

#include <gtkmm/window.h>

namespace {

using nova::test::wait_until;

using nova::test::count_of;

// Adds nothing to ComposerFixture, whose helpers launch composers, queue the answers to alerts and
// record the action commands. Most tests judge an upload by the recorded command and its
// draft_info, not by a request to a server.
class ComposerWindowTest : public ComposerFixture {};

TEST_F(ComposerWindowTest, OpensAtItsSizeAndTheNextOpensAtTheSizeLastLeft) {
  auto composer = launch(composer_type::reply);
  ASSERT_TRUE(composer);
  Gtk::Window* window = composer->window();
  EXPECT_TRUE(dynamic_cast<VLMComposerWindow*>(window));
  EXPECT_TRUE(wait_until([&] { return window->get_width() == 800 && window->get_height() == 800; }))
      << window->get_width() << " x " << window->get_height();
  int min_width = 0, min_height = 0;
  window->get_size_request(min_width, min_height);
  EXPECT_EQ(min_width, 800);
  EXPECT_EQ(min_height, 800);
  EXPECT_TRUE(nova::test::save_png(*window, nova::test::artifact("composer.png")));
  EXPECT_TRUE(commands_of(vlm_action_type::find_draft).empty()) << "a reply has no Gmail draft to look for";

  // The test display is 800 high, the window's minimum too: only the width can grow here.
  window->set_default_size(900, 800);
  // The stored text holds the origin, then width and height. Waiting for it before closing
  // matters, because the next composer takes its size from what was stored.
  EXPECT_TRUE(wait_until([&] {
    return VLMWindowState::stored_frame_text(VLMComposerMacManager::composer_frame_key) == "{{0, 0}, {900, 800}}";
  }));
  EXPECT_TRUE(wait_until([&] { return window->get_width() == 900 && window->get_height() == 800; }))
      << window->get_width() << " x " << window->get_height();
  window->close();  // untouched: closes without a question
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  EXPECT_TRUE(alerts.empty());

  // The first composer was a reply and this one is a new message, so the test also shows that the
  // remembered size is shared between these types.
  auto next = launch(composer_type::new_message);
  ASSERT_TRUE(next);
  EXPECT_TRUE(wait_until([&] { return next->window()->get_width() == 900 && next->window()->get_height() == 800; }))
      << next->window()->get_width() << " x " << next->window()->get_height();
}

TEST_F(ComposerWindowTest, OnlyAReopenedDraftWithoutGmailIdLooksForIt) {
  auto without_id = open_draft();
  ASSERT_TRUE(without_id);
  ASSERT_TRUE(wait_until([&] { return commands_of(vlm_action_type::find_draft).size() == 1; }));
  EXPECT_EQ(commands_of(vlm_action_type::find_draft).front().draft_info->draft_guid, "5f0e3c1a-0000-4000-8000-000000000001");
  // Hidden, not closed, so nothing here goes through the closing steps and their question about
  // the draft.
  without_id->window()->set_visible(false);

  // The draft gives up the guid ending in 1 for the one ending in 2 before the second composer is
  // opened.
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage(t.object(draft)).set_zguid(std::string("5f0e3c1a-0000-4000-8000-000000000002"));
    return 0;
  });
  auto with_id = open_draft("r-5551");
  ASSERT_TRUE(with_id);
  // An absent command cannot be waited for. The drain runs what is already queued, and the count
  // must then still be 1 from the first composer.
  nova::drain_main_queue();
  EXPECT_EQ(commands_of(vlm_action_type::find_draft).size(), 1u);
  EXPECT_EQ(manager->bring_forward_composer_of("5f0e3c1a-0000-4000-8000-000000000001"), VLMComposerLauncher::draft_shown::brought_forward);
  EXPECT_EQ(manager->bring_forward_composer_of("nothing"), VLMComposerLauncher::draft_shown::none);
}

TEST_F(ComposerWindowTest, ADraftThatCannotBeMadeIsLoggedAndShownWithoutAWindow) {
  nova::test::LogCapture log;
  VLMComposerInfo info;  // no folder: no account to write from
  manager->launch_composer(info);
  ASSERT_TRUE(wait_until([&] { return !alerts.empty(); }));
  // There is no composer window for a sheet to hang on, so the alert has to stand alone.
  EXPECT_FALSE(alerts.front().sheet);
  EXPECT_NE(log.text().find("launch_composer "), std::string::npos);
  // Gives a composer that was still queued the chance to appear before the list is checked.
  nova::drain_main_queue();
  EXPECT_TRUE(manager->composers().empty());
}

TEST_F(ComposerWindowTest, AnEditAndATickSaveAndUploadOnceAndUntouchedTicksDoNothing) {
  nova::test::LogCapture log;
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  tick();
  // "auto_save" is also the beginning of "auto_saved" and of the skip message, so a count of 0
  // rules out saves and skips alike.
  EXPECT_EQ(count_of(log.text(), "auto_save"), 0u) << "an untouched composer never saves";

  edit(composer, "First words");
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_NE(stored_html().find("First words"), std::string::npos);
  ASSERT_EQ(commands_of(vlm_action_type::update_draft).size(), 1u);
  // An auto-save leaves the draft in editing; the save made on closing sends 1 here instead.
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).front().draft_info->end_editing, 0);
  EXPECT_FALSE(composer->auto_saving);
  EXPECT_FALSE(composer->composer_message()->is_modified());

  // Taken as a baseline, since the first save has already logged. Two further ticks with nothing
  // modified must leave the count where it is.
  const std::size_t lines = count_of(log.text(), "auto_save");
  tick();
  tick();
  EXPECT_EQ(count_of(log.text(), "auto_save"), lines);
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).size(), 1u);
}

TEST_F(ComposerWindowTest, TheUploadIsAStoredUpdateDraftActionOfTheDraft) {
  auto selection = std::make_shared<VLMPublishedFolder>();
  stack->perform_read([&](Transaction& t) {
    selection->set_folder(VLMShadowRef<VLMFolder>(VLMFolder(t.object(inbox))));
    return 0;
  });
  VLMActionManager actions(selection, [] { return VLMActionManager::ThreadRefs(); });
  // Replaces the runner for this test with a real action manager, so the command becomes a stored
  // action. The lambda refers to the local `actions`, so the runner has to be reset before the
  // test returns.
  VLMComposerViewController::set_action_runner([&](VLMActionCommand command) { actions.run_action(std::move(command)); });
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  edit(composer, "Uploaded words");
  tick();
  ASSERT_TRUE(saves_done());
  // Counts stored actions that are of the update_draft type and also belong to this draft. An
  // action without a type reads as "" and does not match, and one without a draft is passed over
  // before its id is read.
  const auto stored = [&] {
    return stack->perform_read([&](Transaction& t) {
      std::size_t found = 0;
      for (const VLMAction& action : VLMAction::fetch(t, VLMAction::request())) {
        if (action.action_type().value_or("") == vlm_action_type_text(vlm_action_type::update_draft) &&
            action.draft() && action.draft().object_id() == draft)
          ++found;
      }
      return found;
    });
  };
  EXPECT_TRUE(wait_until([&] { return stored() == 1; }));
  composer->window()->set_visible(false);
  VLMComposerViewController::set_action_runner(nullptr);
}

TEST_F(ComposerWindowTest, ATickDuringASaveSkipsIt) {
  nova::test::LogCapture log;
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  // The fixture then keeps the completion block in held_blocks instead of calling it, which leaves
  // the upload open for as long as the test wants.
  hold_actions = true;  // the upload of the first save does not end
  edit(composer, "One");
  tick();
  ASSERT_TRUE(saves_done());
  ASSERT_EQ(held_blocks.size(), 1u);
  // The local save is done, yet the flag is still set: it covers the upload as well, and that is
  // what makes the next tick skip.
  EXPECT_TRUE(composer->auto_saving);
  edit(composer, " two");
  tick();
  EXPECT_NE(log.text().find("auto_save auto_saving skip"), std::string::npos);
  // Ends the held upload without an error. The drain then lets the composer clear its flag,
  // without which the following tick would be skipped too.
  held_blocks.front()(std::nullopt);
  nova::drain_main_queue();
  EXPECT_FALSE(composer->auto_saving);
  // The skipped tick did not lose the second edit. The message is still modified, so this tick
  // stores "One" and " two" together as "One two".
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_NE(stored_html().find("One two"), std::string::npos);
}

TEST_F(ComposerWindowTest, SaveDraftSavesAnUnchangedMessageAndUploadsIt) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  // Called directly, with an empty function and no edit before it. Unlike a tick, which passes
  // over an unmodified message, this must save and upload all the same.
  composer->save_draft(std::function<void(VLMLocalMessageInfo&)>{});
  ASSERT_TRUE(wait_until([&] { return commands_of(vlm_action_type::update_draft).size() == 1 && !composer->auto_saving; }));
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).front().draft_info->include_attachments, 1);
}

TEST_F(ComposerWindowTest, OfflineTicksSaveLocallyAndTheNetworkComingBackUploadsOnce) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  network->set_reachable(false);
  // Lets the change of reachability arrive before the edit, so that the first tick already counts
  // as offline.
  nova::drain_main_queue();
  edit(composer, "Written offline");
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_NE(stored_html().find("Written offline"), std::string::npos);
  edit(composer, " and more");
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_NE(stored_html().find("and more"), std::string::npos);
  // Two local saves have been made by now, and neither may have asked for an upload.
  EXPECT_TRUE(commands_of(vlm_action_type::update_draft).empty());

  // No edit or tick follows before the wait, so the return of the network alone has to start the
  // upload. One command serves both offline saves.
  network->set_reachable(true);
  ASSERT_TRUE(wait_until([&] { return commands_of(vlm_action_type::update_draft).size() == 1; }));
  // The upload has already been asked for, so another tick must not send a second one.
  tick();
  nova::drain_main_queue();
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).size(), 1u);
}

TEST_F(ComposerWindowTest, AFailedSaveKeepsTheChangeForTheNextTick) {
  nova::test::LogCapture log;
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  std::string zguid;
  // The store step fails: the draft cannot be found by its zguid while the save runs.
  composer->composer_queue->set_suspended(true);
  edit(composer, "Kept after a failure");
  // With the composer's queue suspended, the tick can start the save but its store step has to
  // wait, which leaves time to change the guid underneath it.
  tick();
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage d(t.object(draft));
    zguid = d.zguid();
    d.set_zguid(std::string("5f0e3c1a-0000-4000-8000-000000000003"));
    return 0;
  });
  // The waiting step now runs, looks for the old guid, finds no draft and fails.
  composer->composer_queue->set_suspended(false);
  ASSERT_TRUE(saves_done());
  EXPECT_NE(log.text().find("cannot save draft "), std::string::npos);
  // Both flags matter for the retry: the message must stay modified or the next tick would have
  // nothing to save, and auto_saving must be cleared or that tick would be skipped.
  EXPECT_TRUE(composer->composer_message()->is_modified());
  EXPECT_FALSE(composer->auto_saving);
  EXPECT_TRUE(commands_of(vlm_action_type::update_draft).empty());
  stack->perform_sync([&](Transaction& t) {
    VLMLocalMessage(t.object(draft)).set_zguid(zguid);
    return 0;
  });
  // No new edit is made before this tick, so the text it stores can only be the change kept from
  // the failed save.
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_NE(stored_html().find("Kept after a failure"), std::string::npos);
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).size(), 1u);

  // The draft itself is gone: every tick tries again, none is skipped for good.
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(draft));
    return 0;
  });
  nova::drain_main_queue();
  edit(composer, " then more");
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_TRUE(composer->composer_message()->is_modified());
  EXPECT_FALSE(composer->auto_saving);
  // The failures so far are the baseline. The next tick must add exactly one, which shows that it
  // made a real attempt.
  const std::size_t failures = count_of(log.text(), "cannot save draft ");
  tick();
  ASSERT_TRUE(saves_done());
  EXPECT_EQ(count_of(log.text(), "cannot save draft "), failures + 1);
  EXPECT_EQ(log.text().find("auto_save auto_saving skip"), std::string::npos);
}

TEST_F(ComposerWindowTest, AnUntouchedNewComposerClosesSilentlyAndDiscardsItsDraft) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  EXPECT_TRUE(alerts.empty());
  // Discarding is itself an action: one delete_draft with delete_local set, and no upload of the
  // empty message before it.
  const auto deletes = commands_of(vlm_action_type::delete_draft);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes.front().draft_info->delete_local, 1);
  EXPECT_TRUE(commands_of(vlm_action_type::update_draft).empty());
  // The test's own shared pointer keeps the composer alive after its window has closed, so its
  // timer can still be checked.
  EXPECT_FALSE(composer->auto_save_timer);
}

TEST_F(ComposerWindowTest, AReopenedDraftAsksAndEachAnswerDoesWhatItSays) {
  auto composer = open_draft("r-1");
  ASSERT_TRUE(composer);
  // The numbers are button positions in the sheet: 0 is Save, 1 is Cancel and 2 is Discard.
  answers = {1};  // Cancel
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  EXPECT_EQ(alerts[0].message, "Do you want to save your draft?");
  EXPECT_EQ(alerts[0].detail, "Your draft will be discarded if you don't save it");
  EXPECT_TRUE(alerts[0].sheet);
  // Lets a close that went on in spite of Cancel take effect, so that the next check would notice
  // it.
  nova::drain_main_queue();
  EXPECT_EQ(manager->composers().size(), 1u);
  // After Cancel the composer has to be fully usable again: no longer dismissing, or a second
  // close could not ask, and with its timer running, so that auto-save goes on.
  EXPECT_FALSE(composer->dismissing);
  ASSERT_TRUE(composer->auto_save_timer);
  EXPECT_TRUE(composer->auto_save_timer->is_running());

  answers = {2};  // Discard
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  ASSERT_EQ(commands_of(vlm_action_type::delete_draft).size(), 1u);
  EXPECT_EQ(commands_of(vlm_action_type::delete_draft).front().draft_info->delete_local, 1);
}

// Control+W is the close button: a reopened draft asks first, Cancel keeps the window.
TEST_F(ComposerWindowTest, ControlWClosesAsTheCloseButtonDoes) {
  auto composer = open_draft("r-1");
  ASSERT_TRUE(composer);
  Gtk::Window* window = composer->window();
  // The key is pressed on the display and goes to whichever window has the focus, so the window
  // must be mapped and active first.
  ASSERT_TRUE(wait_until([&] { return window->get_mapped(); }));
  ASSERT_TRUE(nova::test::focus_window(*window));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  // Each question takes the next answer: the first Control+W meets Cancel and the second meets
  // Discard, which makes two alerts in all.
  answers = {1, 2};  // Cancel, then Discard
  ASSERT_TRUE(nova::test::press_key("ctrl+w"));
  ASSERT_TRUE(wait_until([&] { return alerts.size() == 1; }));
  EXPECT_EQ(alerts[0].message, "Do you want to save your draft?");
  nova::drain_main_queue();
  EXPECT_EQ(manager->composers().size(), 1u);
  ASSERT_TRUE(nova::test::press_key("ctrl+w"));
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  EXPECT_EQ(alerts.size(), 2u);
}

TEST_F(ComposerWindowTest, SaveStoresTheEndOfEditingAndUploads) {
  auto composer = open_draft("r-1");
  ASSERT_TRUE(composer);
  answers = {0};  // Save
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  ASSERT_TRUE(saves_done());
  const auto updates = commands_of(vlm_action_type::update_draft);
  ASSERT_EQ(updates.size(), 1u);
  // Closing with Save marks the upload as the end of editing, where an auto-save sends 0. The
  // stored message agrees: its local_editing_draft is back to 0.
  EXPECT_EQ(updates.front().draft_info->end_editing, 1);
  EXPECT_EQ(updates.front().draft_info->delete_local, 1);
  EXPECT_EQ(stack->perform_read([&](Transaction& t) { return VLMLocalMessage(t.object(draft)).local_editing_draft(); }), 0);
  EXPECT_TRUE(commands_of(vlm_action_type::delete_draft).empty());
}

TEST_F(ComposerWindowTest, ASaveThatFailsBringsTheWindowBackWithItsText) {
  auto composer = open_draft("r-1");
  ASSERT_TRUE(composer);
  pane_of(composer).type(" unsaved");
  // Deleting the stored draft behind the composer's back means that the save chosen in the sheet
  // has nothing to write to.
  stack->perform_sync([&](Transaction& t) {
    t.delete_object(t.object(draft));
    return 0;
  });
  nova::drain_main_queue();
  answers = {0};  // Save
  composer->window()->close();
  // The first alert is the question and the second reports the failure. The window is tested for
  // null before its visibility, since it may be missing while the close is being undone.
  ASSERT_TRUE(wait_until([&] { return alerts.size() >= 2 && composer->window() && composer->window()->get_visible(); }));
  EXPECT_EQ(manager->composers().size(), 1u);
  EXPECT_NE(composer->composer_message()->html().find("unsaved"), std::string::npos);
  // The text must still count as unsaved, so that a later tick or another close tries to save it
  // again.
  EXPECT_TRUE(composer->composer_message()->is_modified());
  EXPECT_FALSE(composer->dismissing);
  EXPECT_TRUE(composer->auto_save_timer);
}

TEST_F(ComposerWindowTest, TheLastKeystrokesBeforeClosingAreSaved) {
  auto composer = launch(composer_type::new_message);
  ASSERT_TRUE(composer);
  // No tick comes between typing and closing, so the close itself has to collect the text from the
  // pane before it decides whether to ask.
  pane_of(composer).type("typed just before closing");
  answers = {0};  // Save
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  ASSERT_TRUE(saves_done());
  EXPECT_EQ(alerts.size(), 1u) << "the typed text makes it a touched composer";
  EXPECT_NE(stored_html().find("typed just before closing"), std::string::npos);
}

TEST_F(ComposerWindowTest, AForcedCloseSavesWithoutAsking) {
  auto composer = open_draft("r-1");
  ASSERT_TRUE(composer);
  pane_of(composer).type(" and the last line");
  // Must be set before close(), because it is the closing that decides whether to ask. No answer
  // is queued here, and none should be needed.
  composer->set_force_closing(true);
  composer->window()->close();
  ASSERT_TRUE(wait_until([&] { return manager->composers().empty(); }));
  ASSERT_TRUE(saves_done());
  EXPECT_TRUE(alerts.empty());
  EXPECT_NE(stored_html().find("and the last line"), std::string::npos);
  ASSERT_EQ(commands_of(vlm_action_type::update_draft).size(), 1u);
  EXPECT_EQ(commands_of(vlm_action_type::update_draft).front().draft_info->end_editing, 1);
  // The count of saves still under way has to return to 0 once the forced save has ended.
  EXPECT_EQ(manager->pending_composer_saves(), 0);
}

}  // namespace
