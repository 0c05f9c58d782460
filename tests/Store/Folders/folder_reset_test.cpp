/*
 * Runs VLMFolderUtility::reset_folder on a mailbox built inside one transaction and checks what
 * remains of the folder, its messages, its drafts and its thread rows. Threads are filled through
 * the fixture's Mailbox, refresh_thread builds their per-folder rows, one folder is reset, and the
 * handles taken earlier are read again. The refresh comes after the last folder change and before
 * the reset, so the row checks start from a current state. Resetting Drafts judges a local draft
 * by whether it was uploaded and is not being edited; resetting another folder judges it by
 * whether a folder is left.
 */
#include "Store/Folders/VLMFolderUtility.h"
#include "Store/Threads/ThreadFixture.h"

namespace {

class FolderResetTest : public VLMStoreFixture {};

// Looks for the folder by handle equality; a message without folders gives false.
bool in_folder(const VLMMessage& message, const VLMFolder& folder) {
  for (const VLMFolder& f : message.folders())
    if (f == folder) return true;
  return false;
}

// A local draft of the thread in the Draft folder, uploaded or not, open in a composer or not.
VLMLocalMessage draft_in(Transaction& t, const Mailbox& box, const VLMThread& thread, std::int64_t seconds,
                         std::optional<std::string> gmail_id, bool editing) {
  VLMLocalMessage draft = VLMLocalMessage::cast(box.message(t, thread, seconds, {box[folder_type::draft]}, true).object());
  // The flag follows whether an id was passed at all, not what the id contains.
  draft.set_draft_is_online(gmail_id ? 1 : 0);
  draft.set_draft_gmailMessageId(std::move(gmail_id));
  draft.set_local_editing_draft(editing ? 1 : 0);
  return draft;
}

TEST_F(FolderResetTest, ADraftResetMarksTheUploadedDraftsDeletedAndKeepsEveryMessage) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    const VLMFolder drafts = box[folder_type::draft];
    drafts.set_gmailHistoryId(987654);

    VLMThread reply = box.thread(t);
    VLMMessage received = box.message(t, reply, 100, {box[folder_type::inbox]});
    VLMLocalMessage uploaded = draft_in(t, box, reply, 200, "r-1", false);
    // A local draft of the thread outside Drafts is marked too (it is a draft of the thread).
    VLMLocalMessage other = draft_in(t, box, reply, 150, "r-2", false);
    // set_folders replaces the whole set, so this draft is no longer in Drafts and can be found
    // there neither by folder nor by row; the reset has to reach it through its thread.
    other.set_folders({box.label});
    VLMThread server_draft = box.thread(t);
    VLMMessage server = box.message(t, server_draft, 300, {drafts});
    for (const VLMThread& thread : {reply, server_draft}) VLMThreadUtility::refresh_thread(thread, t);
    // Guards the later check that the row is gone, which would otherwise pass even if no row had
    // ever been built.
    ASSERT_TRUE(row_of(reply, drafts));

    VLMFolderUtility::reset_folder(drafts, t);

    EXPECT_EQ(drafts.gmailHistoryId(), 0u);
    for (const VLMLocalMessage& draft : {uploaded, other}) {
      EXPECT_EQ(draft.local_deleted_draft(), 1);
      EXPECT_EQ(draft.draft_is_online(), 0);
      EXPECT_FALSE(in_folder(draft, drafts));
    }
    // Marking does not strip the folders a draft has outside Drafts.
    EXPECT_TRUE(in_folder(other, box.label));
    EXPECT_EQ(received.folders(), std::vector<VLMFolder>{box[folder_type::inbox]});
    EXPECT_EQ(received.local_deleted_draft(), 0);
    // A server draft leaves Drafts and stays in the store without a folder.
    EXPECT_TRUE(server.folders().empty());
    EXPECT_EQ(server.local_deleted_draft(), 0);
    EXPECT_TRUE(server_draft.folders().empty());
    EXPECT_FALSE(row_of(reply, drafts));
    EXPECT_FALSE(row_of(server_draft, drafts));
    EXPECT_TRUE(row_of(reply, box[folder_type::inbox]));
    // received, uploaded, other and server make four: the reset marks or unfiles messages but
    // deletes no record.
    EXPECT_EQ(t.count(VLMMessage::request()), 4u);
  });
}

TEST_F(FolderResetTest, ADraftBeingEditedOrNeverUploadedSurvivesTheDraftReset) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    const VLMFolder drafts = box[folder_type::draft];
    struct Kept {
      VLMThread thread;
      VLMLocalMessage draft;
    };
    std::vector<Kept> kept;
    // The first draft has an id but is open in a composer, the second and third are closed without
    // a usable id, and the fourth is both open and without an id. One reason is enough to be
    // spared.
    for (auto [gmail_id, editing] : std::vector<std::pair<std::optional<std::string>, bool>>{
             {"r-7", true}, {std::nullopt, false}, {std::string(), false}, {std::nullopt, true}}) {
      VLMThread thread = box.thread(t);
      box.message(t, thread, 100, {box[folder_type::inbox]});
      kept.push_back({thread, draft_in(t, box, thread, 200, gmail_id, editing)});
      VLMThreadUtility::refresh_thread(thread, t);
    }

    VLMFolderUtility::reset_folder(drafts, t);

    for (const Kept& k : kept) {
      EXPECT_EQ(k.draft.local_deleted_draft(), 0);
      EXPECT_TRUE(in_folder(k.draft, drafts));
      VLMThreadSort row = row_of(k.thread, drafts);
      ASSERT_TRUE(row);  // still listed in Drafts
      // The draft is a VLMLocalMessage and the row holds a VLMMessage, so the draft is wrapped
      // again through its object to compare the two.
      EXPECT_EQ(row.message(), VLMMessage(k.draft.object()));
      EXPECT_EQ(k.thread.has_local_draft(), 1);
    }
    // Marking would have set this to 0, so a 1 shows that the uploaded draft was left alone
    // entirely.
    EXPECT_EQ(kept[0].draft.draft_is_online(), 1);
  });
}

TEST_F(FolderResetTest, AnotherFolderResetMarksALocalDraftOnlyWhenItIsLeftWithoutAFolder) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    const VLMFolder work = box.label;
    work.set_gmailHistoryId(42);
    VLMThread thread = box.thread(t);
    // Losing the folder must not disturb the other two: Unread stays, and with it the unread flag
    // checked below.
    VLMMessage also_inbox = box.message(t, thread, 100, {work, box[folder_type::inbox], box[folder_type::unread]});
    VLMMessage only_work = box.message(t, thread, 200, {work});
    VLMLocalMessage draft_in_drafts = draft_in(t, box, thread, 300, "r-1", true);
    // Adds to the set instead of replacing it, so this draft still has Drafts after the reset,
    // while draft_only_work ends up with nothing.
    draft_in_drafts.add_to_folders(work);
    VLMLocalMessage draft_only_work = draft_in(t, box, thread, 400, "r-2", false);
    draft_only_work.set_folders({work});
    // A message of the folder without a thread is reached through the folder's messages.
    VLMMessage stray = box.message(t, VLMThread(), 500, {work});
    VLMThreadUtility::refresh_thread(thread, t);
    ASSERT_TRUE(row_of(thread, work));

    VLMFolderUtility::reset_folder(work, t);

    EXPECT_EQ(work.gmailHistoryId(), 0u);
    EXPECT_EQ(also_inbox.folders(), (std::vector<VLMFolder>{box[folder_type::inbox], box[folder_type::unread]}));
    EXPECT_EQ(also_inbox.unread(), 1);
    EXPECT_TRUE(only_work.folders().empty());
    EXPECT_EQ(draft_in_drafts.local_deleted_draft(), 0);
    EXPECT_EQ(draft_only_work.local_deleted_draft(), 1);
    EXPECT_EQ(draft_only_work.draft_is_online(), 0);
    EXPECT_TRUE(stray.folders().empty());
    EXPECT_FALSE(row_of(thread, work));
    EXPECT_TRUE(work.messages().empty());
    EXPECT_TRUE(work.threads().empty());
    // Three messages of the thread lose their last or one of their folders, one draft is marked,
    // and the stray is unfiled, yet the five records remain.
    EXPECT_EQ(t.count(VLMMessage::request()), 5u);
  });
}

}  // namespace
