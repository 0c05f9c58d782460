// The closing store step of a draft action on its own: what it stores of the Gmail draft it is
// given (with or without its message), the local delete with and without a Drafts folder, and
// inside a send (no end of chain) no outcome written into the record.
#include "Drafts/DraftsFixture.h"
#include "Core/Config/VLMConfig.h"
#include "Drafts/Operations/VLMAfterDraftCRUDDataOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Shadows/VLMActionShadow.h"

#include <gtest/gtest.h>

namespace {

// Each test builds a draft with an update record, runs a single store step on it through the
// queue, and then reads the draft and the record back in a later transaction. The record method
// leaves the id of its draft in the draft member, so the checks look at the draft of the latest
// call. Drafts are made only after the file path points into the test's own folder.
class DraftCrudStoreStepTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    // The configuration is shared by the whole process, so the old path is kept for TearDown;
    // otherwise later tests would go on using this test's folder.
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMDraftsFixture::TearDown();
  }

  // A draft in a thread of Ann's with an update record; in a new Drafts folder of Ann's when asked.
  std::shared_ptr<VLMActionShadow> record(bool with_drafts_folder, std::int16_t delete_local) {
    return stack->perform_sync([&](Transaction& t) {
      VLMLocalMessage d = VLMLocalMessage::create(t);
      d.set_local_draft(1);
      d.set_local_editing_draft(1);
      d.set_sender(ann(t));
      d.set_account(ann(t));
      // Neither case of the first test expects this value, so a step that leaves the id alone
      // fails both with and without a message.
      d.set_gmailMessageId(std::string("placeholder"));
      // This has to come before the next line, which sets its id on d.thread().
      put_in_thread(t, d, VLMFolder());
      d.thread().set_gmailThreadId(std::string("LOCAL_GMAIL_THREAD_ID_step"));
      if (with_drafts_folder) {
        VLMFolder f = VLMFolder::create(t);
        f.set_folderType(raw_value(folder_type::draft));
        f.set_account(ann(t));
        d.set_folders({f});
      }
      draft = d.object_id();
      VLMAction action = VLMActionUtility::create_action(vlm_action_type::update_draft, t);
      action.set_action_account(ann(t));
      action.set_draft(d);
      // run_step reads the flag back from the shadow's draft_shadow, so it must be set before the
      // shadow is made.
      action.set_draft_delete_local(delete_local);
      action.set_action_is_retryable(1);
      return VLMActionShadow::make(action);
    });
  }
  std::shared_ptr<VLMAfterDraftCRUDDataOperation> run_step(const std::shared_ptr<VLMActionShadow>& shadow,
                                                           std::optional<VLMGmailDraft> gmail, bool end_of_chain = true) {
    auto step = VLMAfterDraftCRUDDataOperation::make(end_of_chain);
    step->action_shadow = shadow;
    step->draft = shadow->draft_shadow;
    step->draft_delete_local = shadow->draft_shadow->delete_local;
    step->gmail_draft = std::move(gmail);
    // The inputs are all set before the step is queued, and the call waits for it to finish, so a
    // test may read its error and the store at once.
    queue.add_operations(std::vector{step}, true);
    return step;
  }
  static VLMGmailDraft gmail_draft(bool with_message) {
    VLMGmailDraft found{"r77", std::nullopt};
    if (with_message) {
      found.message = VLMGmailMessage();
      // The message and thread ids differ in their last digit, so a step that swapped them would
      // fail the first test.
      found.message->id = "18f00000000000a1";
      found.message->thread_id = "18f00000000000a0";
    }
    return found;
  }
  std::string run_state() {
    return stack->perform_read([](Transaction& t) {
      return std::to_string(VLMAction::fetch(t, VLMAction::request()).back().action_run_state());
    });
  }

  nova::OperationQueue queue;
  ObjectId draft;
  std::optional<std::string> saved_file_path;
};

TEST_F(DraftCrudStoreStepTest, TheGmailDraftsIdsAreStoredAndClearedWithoutAMessage) {
  for (bool with_message : {true, false}) {
    SCOPED_TRACE(with_message);
    const auto shadow = record(true, 0);
    const auto step = run_step(shadow, gmail_draft(with_message));
    ASSERT_FALSE(step->error()) << step->error()->text();
    // The step was given this same draft_shadow as its draft, so the new id must show there as
    // well as in the store.
    EXPECT_EQ(shadow->draft_shadow->gmail_draft_id, "r77");
    stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage d(t.object(draft));
      EXPECT_EQ(d.draft_gmailMessageId().value_or(""), "r77");
      EXPECT_EQ(d.draft_is_online(), 1);
      EXPECT_EQ(d.gmailMessageId().value_or("<none>"), with_message ? "18f00000000000a1" : "<none>");
      EXPECT_EQ(d.gmailThreadId().value_or("<none>"), with_message ? "18f00000000000a0" : "<none>");
    });
    EXPECT_EQ(run_state(), std::to_string(raw_value(vlm_action_run_state::done)));
  }
}

TEST_F(DraftCrudStoreStepTest, ALocalDeleteLeavesDraftsOrDeletesWithoutADraftsFolder) {
  // First while Ann has no Drafts folder yet.
  const auto no_folder = record(false, 1);
  run_step(no_folder, gmail_draft(true));
  stack->perform_read([&](Transaction& t) { EXPECT_FALSE(VLMLocalMessage::cast(t.object(draft))); });

  // This call gives Ann a Drafts folder that stays in the store, which is why the case without one
  // runs first.
  const auto in_drafts = record(true, 1);
  run_step(in_drafts, gmail_draft(true));
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage d(t.object(draft));
    ASSERT_TRUE(d);
    EXPECT_EQ(d.local_deleted_draft(), 1);
    // The step was handed a Gmail draft, yet the local delete still leaves the draft marked as not
    // online.
    EXPECT_EQ(d.draft_is_online(), 0);
    EXPECT_TRUE(d.folders().empty());
  });
}

TEST_F(DraftCrudStoreStepTest, InsideASendTheRecordIsLeftToTheSend) {
  const auto shadow = record(true, 1);
  const std::string before = run_state();
  // With end_of_chain false only the record is left alone; the last check shows that the draft
  // itself still gets its local delete.
  const auto step = run_step(shadow, gmail_draft(true), false);
  ASSERT_FALSE(step->error()) << step->error()->text();
  EXPECT_EQ(run_state(), before);
  stack->perform_read([&](Transaction& t) { EXPECT_EQ(VLMLocalMessage(t.object(draft)).local_deleted_draft(), 1); });
}

}  // namespace
