/*
 * Checks the helpers that work on one message and what they do to the thread around it. Flags are
 * derived from the folders a message is in, and a change there also brings the thread's rows up to
 * date. Deleting either removes the message and whatever nothing else uses, or just marks a local
 * draft and keeps it in the thread.
 */
#include "ThreadFixture.h"

namespace {

class MessageUtilityTest : public VLMStoreFixture {};

TEST_F(MessageUtilityTest, FlagsFollowFolders) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage m = box.message(t, thread, 100, {box[folder_type::inbox], box[folder_type::starred],
                                                box[folder_type::unread], box[folder_type::sent]});
    // Returns true when something changed, and then the thread has been refreshed too: the inbox
    // row exists although the test never asked for a refresh.
    EXPECT_TRUE(VLMMessageUtility::flags_from_folders(m, false, t));
    EXPECT_EQ(m.unread(), 1);
    EXPECT_EQ(m.starred(), 1);
    EXPECT_EQ(m.flagged(), 1);
    EXPECT_EQ(m.sent(), 1);
    EXPECT_EQ(m.spam(), 0);
    EXPECT_TRUE(row_of(thread, box[folder_type::inbox]));
    // Nothing differs: no change reported, no refresh.
    EXPECT_FALSE(VLMMessageUtility::flags_from_folders(m, false, t));
    m.set_folders({});
    EXPECT_TRUE(VLMMessageUtility::flags_from_folders(m, false, t));
    EXPECT_EQ(m.unread(), 0);
    EXPECT_FALSE(row_of(thread, box[folder_type::inbox]));
    // No folders counts as a change even when no flag moved.
    EXPECT_TRUE(VLMMessageUtility::flags_from_folders(m, false, t));
  });
}

TEST_F(MessageUtilityTest, DeleteMessage) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    VLMMessage a = box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage b = box.message(t, thread, 200, {box[folder_type::inbox]});
    VLMAddress shared = VLMAddress::create(t);
    VLMAddress own = VLMAddress::create(t);
    // One address is used by both messages and the other by the second alone, which shows whether
    // deletion looks at the remaining users.
    a.set_from(shared);
    b.set_from(shared);
    b.add_to_to(own);
    VLMMessageId id = VLMMessageId::create(t);
    id.set_messageId(std::string("<b@example.com>"));
    b.set_messageId(id);
    VLMThreadUtility::refresh_thread(thread, t);
    // The ids are taken while the objects exist; looking them up afterwards yields an empty result
    // for a deleted one.
    const auto own_id = own.object_id(), shared_id = shared.object_id(), id_id = id.object_id();

    VLMMessageUtility::delete_message(b, false, t);
    EXPECT_EQ(thread.messages(), std::vector<VLMMessage>{a});
    // The row pointed at b, the newer message, and falls back to a instead of vanishing or keeping
    // a dead reference.
    EXPECT_EQ(row_of(thread, box[folder_type::inbox]).message(), a);
    EXPECT_FALSE(t.object(own_id));
    // Message a still uses this address, so it survives until a is deleted as well.
    EXPECT_TRUE(t.object(shared_id));
    EXPECT_FALSE(t.object(id_id));

    const auto thread_id = thread.object_id();
    // With its last message the thread goes too, together with the shared address that nobody uses
    // any more.
    VLMMessageUtility::delete_message(a, false, t);
    EXPECT_FALSE(t.object(thread_id));
    EXPECT_FALSE(t.object(shared_id));
  });
}

TEST_F(MessageUtilityTest, MarkingALocalDraftDeletedKeepsItsFoldersForTheThread) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    box.message(t, thread, 100, {box[folder_type::inbox]});
    VLMMessage draft = box.message(t, thread, 200, {box[folder_type::draft]}, true);
    VLMLocalMessage::cast(draft.object()).set_draft_is_online(1);
    VLMThreadUtility::refresh_thread(thread, t);
    ASSERT_TRUE(row_of(thread, box[folder_type::draft]));

    // With true the draft is only marked as deleted and stays in the store.
    VLMMessageUtility::delete_message(draft, true, t);
    EXPECT_EQ(draft.local_deleted_draft(), 1);
    EXPECT_EQ(VLMLocalMessage::cast(draft.object()).draft_is_online(), 0);
    EXPECT_FALSE(row_of(thread, box[folder_type::draft]));
    // The thread's folder set is the union over its messages, marked drafts included, so the draft
    // folder remains in it although its row is gone.
    EXPECT_TRUE(VLMThreadUtility::thread_has_folder_type(thread, folder_type::draft));
    EXPECT_EQ(thread.messages_count(), 2u);
  });
}

TEST_F(MessageUtilityTest, DebugDescriptionAndFolderTypes) {
  stack->perform_sync([&](Transaction& t) {
    Mailbox box = Mailbox::make(t);
    VLMThread thread = box.thread(t);
    // Date 0 gives an internal date of 1 second, hence 00:00:01Z in the expected text.
    VLMMessage m = box.message(t, thread, 0, {box[folder_type::inbox], box.label});
    // The subject is cut after 30 characters, not bytes: the kept part has four two-byte letters
    // and is 34 bytes long. A cut by bytes would end sooner and could split a letter.
    m.set_subject(std::string("Ünïcödé subject that runs well past thirty characters"));
    EXPECT_EQ(VLMMessageUtility::debug_description(m),
              "local_draft=0 subject=\"Ünïcödé subject that runs well\" folders=[INBOX,Work] "
              "internal_date=1970-01-01T00:00:01Z");
    EXPECT_FALSE(VLMMessageUtility::is_in_folder_type(m, folder_type::draft));
    EXPECT_TRUE(VLMMessageUtility::is_in_folder_type(m, folder_type::inbox));
  });
}

}  // namespace
