/*
 * Checks how actions change what a thread shows. A pending action only marks the thread's folder
 * rows as action_removed and leaves the messages' folders alone, whereas apply_flag_action changes
 * the folders and flags of the messages themselves. Tests build a mailbox and a thread, let a sort
 * or refresh create the rows, apply the action and then read the rows through row_of. Rows have to
 * exist before their marks can be checked, so the sort comes first or does both jobs in one call.
 */
#include "ThreadFixture.h"

namespace {

class ActionEffectsTest : public VLMStoreFixture {};

struct Row {
  folder_type type;
  bool hidden;
};

// One action record and the rows it should hide; the fields are filled by position, so their order
// must match the table below.
struct ActionCase {
  const char* name;
  std::string type;
  int run_state, retry, retryable, no_run, temp_remove;
  bool remove_inbox;
  bool inbox_hidden, label_hidden, trash_hidden, spam_hidden;
};

TEST_F(ActionEffectsTest, PendingActionsHideRows) {
  // An action hides rows while it may still run. Run states 3 (done) and 5 (canceled) end it, as
  // do no_run, a cleared retryable and a retry count of 5: a failed action with retry 4 still
  // hides, with 5 it no longer does. Without temp_remove nothing is hidden, whatever the type.
  const std::vector<ActionCase> cases = {
      {"remove inbox", "action_archive", 0, 0, 1, 0, 1, true, true, false, false, false},
      {"trash keeps the trash row", "action_trash", 0, 0, 1, 0, 1, false, true, true, false, true},
      {"spam keeps the spam row", "action_mark_as_spam", 0, 0, 1, 0, 1, false, true, true, true, false},
      {"spam without folders to remove", "action_mark_as_spam", 0, 0, 1, 0, 0, false, false, false, false, false},
      {"delete hides every folder row", "action_delete", 0, 0, 1, 0, 1, false, true, true, true, true},
      {"failed, retry 4", "action_trash", 4, 4, 1, 0, 1, false, true, true, false, true},
      {"failed, retry 5", "action_trash", 4, 5, 1, 0, 1, false, false, false, false, false},
      {"canceled", "action_trash", 5, 0, 1, 0, 1, false, false, false, false, false},
      {"done", "action_trash", 3, 0, 1, 0, 1, false, false, false, false, false},
      {"not to run", "action_trash", 0, 0, 1, 1, 1, false, false, false, false, false},
      {"not retryable", "action_trash", 0, 0, 0, 0, 1, false, false, false, false, false},
      {"running", "action_trash", 1, 2, 1, 0, 1, false, true, true, false, true},
  };
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    for (const ActionCase& c : cases) {
      SCOPED_TRACE(c.name);
      // A new thread for each case, so the actions of earlier cases, which stay in the store, do
      // not touch its rows.
      VLMThread thread = box.thread(t);
      // In four folders at once, so one sort gives a row in each and the case can tell which of
      // them are hidden.
      box.message(t, thread, 100,
                  {box[folder_type::inbox], box.label, box[folder_type::trash], box[folder_type::spam]});
      VLMAction action = VLMAction::create(t);
      action.set_action_type(c.type);
      action.set_action_run_state(c.run_state);
      action.set_action_retry(c.retry);
      action.set_action_is_retryable(c.retryable);
      action.set_action_no_run(c.no_run);
      action.set_action_temp_remove_folder(c.temp_remove);
      if (c.remove_inbox) action.add_to_action_folders_remove(box[folder_type::inbox]);
      action.add_to_action_threads(thread);
      // Creates the rows and applies the pending actions in the same call, so the action must be
      // attached to the thread before it.
      VLMSortThreadUtility::sort_thread(thread, t);

      EXPECT_EQ(row_of(thread, box[folder_type::inbox]).action_removed(), c.inbox_hidden);
      EXPECT_EQ(row_of(thread, box.label).action_removed(), c.label_hidden);
      EXPECT_EQ(row_of(thread, box[folder_type::trash]).action_removed(), c.trash_hidden);
      EXPECT_EQ(row_of(thread, box[folder_type::spam]).action_removed(), c.spam_hidden);
      // The all-mail row stays visible in each case, even for action_delete, which hides the four
      // folder rows.
      EXPECT_EQ(row_of(thread, box[folder_type::all_mail]).action_removed(), 0);
    }
  });
}

TEST_F(ActionEffectsTest, RowsComeBackWhenTheActionEnds) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    box.message(t, thread, 100, {box[folder_type::inbox], box.label});
    VLMSortThreadUtility::sort_thread(thread, t);
    // No action type is set: the folder listed for removal is enough to hide its row.
    VLMAction archive = VLMAction::create(t);
    archive.set_action_is_retryable(1);
    archive.set_action_temp_remove_folder(1);
    archive.add_to_action_folders_remove(box[folder_type::inbox]);
    archive.add_to_action_threads(thread);
    VLMAction unlabel = VLMAction::create(t);
    unlabel.set_action_is_retryable(1);
    unlabel.set_action_temp_remove_folder(1);
    unlabel.add_to_action_folders_remove(box.label);
    unlabel.add_to_action_threads(thread);

    // Works on the rows the sort above made and sets their marks again from the actions as they
    // are now.
    VLMSortThreadUtility::apply_pending_actions(thread);
    EXPECT_EQ(row_of(thread, box[folder_type::inbox]).action_removed(), 1);
    EXPECT_EQ(row_of(thread, box.label).action_removed(), 1);

    // Ends one of the two actions. The inbox row must come back while the label row stays hidden,
    // so the marks are worked out from the actions still pending and not simply cleared.
    archive.set_action_run_state(raw_value(vlm_action_run_state::done));
    VLMSortThreadUtility::apply_pending_actions(thread);
    EXPECT_EQ(row_of(thread, box[folder_type::inbox]).action_removed(), 0);
    EXPECT_EQ(row_of(thread, box.label).action_removed(), 1);
  });
}

TEST_F(ActionEffectsTest, MarkAsReadRemovesUnreadFromLiveMessages) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage a = box.message(t, thread, 100, {box[folder_type::inbox], box[folder_type::unread]});
    VLMMessage b = box.message(t, thread, 200, {box[folder_type::inbox], box[folder_type::unread]});
    // A deleted local draft that still sits in the unread folder. It must neither be changed by
    // the action nor keep the unread row alive.
    VLMMessage gone = box.message(t, thread, 300, {box[folder_type::unread]}, true);
    gone.set_local_deleted_draft(1);
    for (const VLMMessage& m : {a, b}) VLMMessageUtility::flags_from_folders(m, true, t);
    EXPECT_EQ(a.unread(), 1);
    ASSERT_TRUE(row_of(thread, box[folder_type::unread]));

    advance(std::chrono::seconds(1));
    VLMSortThreadUtility::apply_flag_action(thread, "action_mark_as_read", t);
    EXPECT_EQ(a.unread(), 0);
    EXPECT_EQ(b.unread(), 0);
    EXPECT_EQ(gone.folders_count(), 1u);  // a deleted local draft is left alone
    EXPECT_FALSE(row_of(thread, box[folder_type::unread]));
    // Each remaining row carries the time of the change, also those in folders the action did not
    // touch.
    for (const VLMThreadSort& row : thread.sort_threads()) EXPECT_EQ(row.trigger_date(), t.now());

    VLMSortThreadUtility::apply_flag_action(thread, "action_mark_as_starred", t);
    // Starring sets both flags, starred and flagged, here checked on one message each.
    EXPECT_EQ(a.starred(), 1);
    EXPECT_EQ(b.flagged(), 1);
    EXPECT_TRUE(row_of(thread, box[folder_type::starred]));
    VLMSortThreadUtility::apply_flag_action(thread, "action_archive", t);
    // Inbox and starred are left: action_archive passed as a flag action takes the message out of
    // no folder.
    EXPECT_EQ(a.folders_count(), 2u);
  });
}

TEST_F(ActionEffectsTest, DraftLeavingItsLastFolderBecomesDeleted) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    // The unread folder is the draft's only one, so marking it as read leaves it without any
    // folder.
    VLMMessage draft = box.message(t, thread, 100, {box[folder_type::unread]}, true);
    VLMLocalMessage::cast(draft.object()).set_draft_is_online(1);
    VLMThreadUtility::refresh_thread(thread, t);
    VLMSortThreadUtility::apply_flag_action(thread, "action_mark_as_read", t);
    EXPECT_EQ(draft.folders_count(), 0u);
    // A draft without folders counts as deleted and is no longer online, and get_messages then
    // leaves it out.
    EXPECT_EQ(draft.local_deleted_draft(), 1);
    EXPECT_EQ(VLMLocalMessage::cast(draft.object()).draft_is_online(), 0);
    EXPECT_FALSE(row_of(thread, box[folder_type::unread]));
    EXPECT_EQ(VLMThreadUtility::get_messages(thread).size(), 0u);
  });
}

TEST_F(ActionEffectsTest, AccountWithoutUnreadFolderChangesNothing) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox]});
    // Takes the unread folder away by changing its type. The action is about starring and the
    // starred folder still exists, yet the message keeps its single folder: the whole action is
    // skipped.
    box[folder_type::unread].set_folderType(raw_value(folder_type::generic));
    VLMSortThreadUtility::apply_flag_action(thread, "action_mark_as_starred", t);
    EXPECT_EQ(m.folders_count(), 1u);
  });
}

}  // namespace
