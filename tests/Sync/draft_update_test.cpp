// A local draft meets its Gmail copy.
#include "Store/Threads/VLMThreadUtility.h"
#include "support/LogCapture.h"
#include "support/SyncFixture.h"

namespace {

// Each test saves a local draft and then hands create() the Gmail message with the same id. What
// follows depends on the draft's deletion mark and on whether an action still needs it: the draft
// is updated, purged or kept.
class DraftUpdateTest : public VLMSyncFixture {
 protected:
  // A saved draft whose Gmail draft message is the mailbox's lunch draft, in a thread of its own
  // made before Gmail had given it one.
  VLMLocalMessage make_draft(Transaction& t, bool marked_deleted) {
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_account(alice(t));
    draft.set_local_draft(1);
    draft.set_draft_is_online(1);
    // This text id ties the draft to its Gmail copy. The numeric id below does not match it, so a
    // correct value later on shows that it was rewritten.
    draft.set_gmailMessageId(std::string("18df9e2b20000010"));
    draft.set_gmailId(1);  // stale
    draft.set_draft_gmailMessageId(std::string("r-1"));
    draft.set_subject(std::string("draft being written"));
    // 400 seconds before the copy's date, so the test can see the date change.
    draft.set_date(nova::data::Date(std::chrono::seconds(1709294000)));
    draft.add_to_folders(folder(t, "DRAFT"));
    VLMThreadUtility::add_message_to_thread(alice(t), draft, t);
    if (marked_deleted) VLMMessageUtility::mark_local_draft_deleted(draft, t);
    return draft;
  }
};

TEST_F(DraftUpdateTest, TheDraftTakesItsCopysIdentifiersAndHeaders) {
  stack->perform_sync([&](Transaction& t) {
    const VLMLocalMessage draft = make_draft(t, false);
    // Taken before the meeting: this same thread must receive Gmail's ids, in place of the draft
    // moving to a new one.
    const VLMThread thread = draft.thread();
    const VLMMessage met = create(t, fixture("message-lunch-draft.json"));
    EXPECT_EQ(met, VLMMessage(draft.object()));
    // The numeric ids are the text ids read as hexadecimal; the stale 1 is overwritten.
    EXPECT_EQ(draft.gmailId(), 0x18df9e2b20000010ULL);
    EXPECT_EQ(draft.gmailThreadId(), "18df93de68000008");
    EXPECT_EQ(draft.threadId(), 0x18df93de68000008ULL);
    EXPECT_EQ(thread.gmailThreadId(), "18df93de68000008");
    EXPECT_EQ(thread.threadId(), 0x18df93de68000008ULL);
    EXPECT_EQ(draft.subject(), "Re: Lunch on Friday?");
    EXPECT_EQ(draft.snippet(), "Looking forward to it. Shall I book a table?");
    EXPECT_EQ(draft.size(), 399);
    EXPECT_EQ(draft.historyId(), 1020u);
    EXPECT_EQ(draft.messageId().messageId(), "lunch-draft@example.org");
    EXPECT_EQ(draft.references_count(), 3u);
    EXPECT_EQ(draft.local_draft(), 1);
    // The headers' date now; bodies stay the draft's own.
    EXPECT_EQ(draft.date(), nova::data::Date(std::chrono::seconds(1709294400)));
    EXPECT_FALSE(draft.text());
    EXPECT_EQ(count<VLMMessage>(t), 1u);
  });
}

TEST_F(DraftUpdateTest, AMarkedDraftMetAgainIsPurgedAndTheCopyTakesItsPlace) {
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    const auto draft_id = make_draft(t, true).object_id();
    const VLMMessage copy = create(t, fixture("message-lunch-draft.json"));
    EXPECT_FALSE(t.object(draft_id));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(VLMLocalMessage::cast(copy.object()));
    EXPECT_EQ(label_ids(copy), (std::vector<std::string>{"DRAFT"}));
    EXPECT_EQ(count<VLMMessage>(t), 1u);

    // Without a payload nothing takes its place.
    VLMMessageUtility::delete_message(copy, t);
    // The copy is deleted first, so the count of 0 below shows that the marked draft was purged
    // even though a copy without a payload is not stored.
    make_draft(t, true);
    VLMGmailMessage minimal = fixture("message-lunch-draft.json");
    minimal.payload.reset();
    EXPECT_FALSE(create(t, minimal));
    EXPECT_EQ(count<VLMMessage>(t), 0u);
  });
  // The log carries the copy's subject, not "draft being written".
  EXPECT_NE(logs.text().find("local_deleted_draft delete [Re: Lunch on Friday?]"), std::string::npos);
}

TEST_F(DraftUpdateTest, AMarkedDraftWithAnActionThatMayStillRunStays) {
  nova::test::LogCapture logs;
  stack->perform_sync([&](Transaction& t) {
    const VLMLocalMessage draft = make_draft(t, true);
    VLMAction action = VLMAction::create(t);
    action.set_action_type(std::string("action_update_draft"));
    // Being retryable is what makes the action one that may still run. Its draft is then not
    // purged: create() gives back the draft itself, and the mark stays at 1 for a later meeting.
    action.set_action_is_retryable(1);
    action.set_draft(draft);
    action.add_to_action_messages(draft);
    EXPECT_EQ(create(t, fixture("message-lunch-draft.json")), VLMMessage(draft.object()));
    EXPECT_EQ(draft.local_deleted_draft(), 1);
  });
  EXPECT_NE(logs.text().find("local_deleted_draft has active action [Re: Lunch on Friday?]"), std::string::npos);
}

}  // namespace
