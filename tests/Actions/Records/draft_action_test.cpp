/*
 * Checks which records a draft command turns into, comparing each record tree as text. Two tests
 * call create_draft_action directly inside a store transaction; the third puts the creation
 * operation on a queue and looks at the shadows it returns. All three start from the fixture's
 * draft and its info, where the send_archive flag and the other messages of the thread decide
 * between a single record and a group.
 */
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Actions/Records/VLMDraftRecipientUtility.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "RecordTree.h"
#include "Store/TwoAccountsFixture.h"

namespace {

class DraftActionTest : public VLMTwoAccountsFixture {
 protected:
  // Alice's draft in a thread of `others` further messages in her Inbox.
  VLMLocalMessage draft(Transaction& t, int others, const std::string& gmail_draft_id = "r-1") {
    VLMThread thread = add_thread(t, alice, {folder_type::inbox}, false, 0);
    for (int i = 0; i < others; ++i) add_message(t, alice, thread, {folder_type::inbox});
    return VLMLocalMessage::cast(add_message(t, alice, thread, {folder_type::draft}, true, gmail_draft_id).object());
  }
  static VLMLocalMessageInfo info_of(const VLMLocalMessage& draft, std::int16_t send_archive = 0) {
    // The made info is copied out, so setting the flags below changes this copy alone.
    VLMLocalMessageInfo info = *VLMLocalMessageInfo::make(draft);
    // The two flags differ, so the first test would notice the record taking one for the other.
    info.include_attachments = 0;
    info.delete_local = 1;
    info.send_archive = send_archive;
    return info;
  }
};

TEST_F(DraftActionTest, EachDraftCommandGetsOneRecordOfTheDraft) {
  struct Case {
    vlm_action_type type;
    const char* tree;
  } cases[] = {
      {vlm_action_type::find_draft, "find_draft@alice"},   {vlm_action_type::get_draft, "get_draft@alice"},
      {vlm_action_type::create_draft, "create_draft@alice"}, {vlm_action_type::update_draft, "update_draft@alice Y"},
      {vlm_action_type::delete_draft, "delete_draft@alice Y"}, {vlm_action_type::send_draft, "send_draft@alice Y"},
  };
  stack->perform_sync([&](Transaction& t) {
    // Sent with archive, but alone in its thread: nothing to archive.
    const VLMLocalMessage lone = draft(t, 0);
    for (const auto& c : cases) {
      // The same info, with send_archive 1, serves all six commands. The flag is kept on the
      // record even where it leads to no archive.
      VLMAction record = VLMDraftRecipientUtility::create_draft_action(info_of(lone, 1), c.type,
                                                                       alice.folder(t, folder_type::draft), t);
      EXPECT_EQ(record_tree(record), c.tree);
      EXPECT_EQ(record.draft(), lone);
      EXPECT_EQ(record.draft_include_attachments(), 0);
      EXPECT_EQ(record.draft_delete_local(), 1);
      EXPECT_EQ(record.draft_send_archive(), 1);
    }
  });
}

TEST_F(DraftActionTest, SendAndArchiveGroupsTheSendWithTheThreadsArchive) {
  stack->perform_sync([&](Transaction& t) {
    // The thread holds the draft itself, never uploaded: the archive part uploads nothing.
    const VLMLocalMessage reply = draft(t, 1, "");
    VLMAction root = VLMDraftRecipientUtility::create_draft_action(info_of(reply, 1), vlm_action_type::send_draft,
                                                                   alice.folder(t, folder_type::draft), t);
    EXPECT_EQ(record_tree(root), "group@alice YG{send_draft@alice YP, archive@alice/L4 t1 -[L1] UDYPH}");
    // Making the archive record already hides the thread's Inbox row, in the same transaction and
    // before anything has run.
    EXPECT_EQ(VLMThreadUtility::get_thread_sort(reply.thread(), alice.folder(t, folder_type::inbox)).action_removed(), 1);

    // This thread also holds a second message, but send_archive is 0, so the send stays a single
    // record. An empty folder is enough here.
    VLMAction plain = VLMDraftRecipientUtility::create_draft_action(info_of(draft(t, 1)), vlm_action_type::send_draft,
                                                                    VLMFolder(), t);
    EXPECT_EQ(record_tree(plain), "send_draft@alice Y");
  });
}

TEST_F(DraftActionTest, RecordCreationMakesDraftCommandsThroughIt) {
  auto op = std::make_shared<VLMActionCreateDataOperation>();
  op->info = stack->perform_sync([&](Transaction& t) {
    auto info = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(alice.folder(t, folder_type::inbox)));
    info->action_type = vlm_action_type::send_draft;
    info->draft_info = std::make_shared<VLMLocalMessageInfo>(info_of(draft(t, 2), 1));
    return info;
  });
  nova::OperationQueue queue("draft-action-test");
  queue.add_operation(op);
  op->wait_until_finished();
  // The result is dereferenced below, so an error has to stop the test first.
  ASSERT_FALSE(op->error()) << op->error()->text();
  const auto shadows = *op->typed_result();
  // One command gives one top-level shadow; the send and the archive hang below the group and are
  // not listed beside it.
  ASSERT_EQ(shadows.size(), 1u);
  EXPECT_EQ(shadows.front()->act_type, vlm_action_type::act_group);
  ASSERT_EQ(shadows.front()->actions_sub_shadow.size(), 2u);
  // The send comes first in the group, as in the tree text above, and it is the part that carries
  // the draft.
  EXPECT_TRUE(shadows.front()->actions_sub_shadow.front()->draft_shadow);
}

}  // namespace
