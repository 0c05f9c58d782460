// The draft data operations a composer queues: the creation of its draft, the change of sender
// and the save of its model, each in one transaction; their errors; the end of editing copied
// from the save's draft info into the model before it is written.
#include "Drafts/DraftsFixture.h"
#include "Core/Config/VLMConfig.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Drafts/Save/VLMComposerMessageDraftUpdateDataOperation.h"
#include "Drafts/Save/VLMDraftChangeSenderDataOperation.h"
#include "Drafts/Save/VLMDraftCreateDataOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include <gtest/gtest.h>

namespace {

using DraftRef = VLMShadowRef<VLMLocalMessage>;

// The tests give the operations refs, copies and infos taken in finished reads, run them through
// the queue, and check both what the operation reports and what the store holds. Ann and Bo each
// have an enabled account and a Drafts folder, so a draft can move from one sender to the other.
// SetUp leaves exactly one local draft, Ann's, still being edited; the count after the failed
// operations and the end of editing test both rely on that start.
class DraftSaveOperationsTest : public VLMDraftsFixture {
 protected:
  void SetUp() override {
    VLMDraftsFixture::SetUp();
    saved_file_path = VLMConfig::shared().app_file_path;
    VLMConfig::shared().app_file_path = (folder.path() / "Files").string();
    stack->perform_sync([&](Transaction& t) {
      ann(t).set_accountState(raw_value(account_state::enabled));
      VLMFolder f = VLMFolder::create(t);
      f.set_folderType(raw_value(folder_type::draft));
      f.set_account(ann(t));
      VLMAccount b = VLMAccount::create(t);
      b.set_mail(std::string("bo@example.org"));
      b.set_accountType(raw_value(account_type::gmail));
      b.set_accountState(raw_value(account_state::enabled));
      // Only the id is kept, because the account object belongs to this transaction; later reads
      // look Bo up again with it.
      bo = b.object_id();
      VLMFolder bo_drafts = VLMFolder::create(t);
      bo_drafts.set_folderType(raw_value(folder_type::draft));
      bo_drafts.set_account(b);
    });
    draft = make_draft(1, 1, [](Transaction&, VLMLocalMessage& d) {
      d.set_local_editing_draft(1);
      d.set_subject(std::string("Before"));
    });
  }
  void TearDown() override {
    VLMConfig::shared().app_file_path = saved_file_path;
    VLMDraftsFixture::TearDown();
  }

  // Runs the operation and waits for it.
  template <class Op>
  std::shared_ptr<Op> run(std::shared_ptr<Op> op) {
    // Op is deduced from the argument, so a concrete operation comes back with its typed_result,
    // while a VLMOperationPtr comes back as the base type, with only what that offers.
    queue.add_operations(std::vector<std::shared_ptr<Op>>{op}, true);
    return op;
  }
  // The model is built anew from the stored draft at each call, so it shows what the last save
  // wrote, and a change to one copy does not reach the next.
  std::shared_ptr<VLMComposerProxyMessage> model_copy() {
    return stack->perform_read([&](Transaction& t) {
      return VLMComposerProxyMessage::init_with_draft(VLMLocalMessage(t.object(draft)))->mutable_copy(t);
    });
  }
  std::shared_ptr<VLMLocalMessageInfo> info() {
    return stack->perform_read([&](Transaction& t) { return VLMLocalMessageInfo::make(VLMLocalMessage(t.object(draft))); });
  }
  // The ref has to be taken while the object is still there. It can then be kept past a delete,
  // which the last test does on purpose.
  DraftRef ref(ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return DraftRef(VLMLocalMessage(t.object(id))); });
  }
  VLMShadowRef<VLMAccount> account_ref(ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return VLMShadowRef<VLMAccount>(VLMAccount(t.object(id))); });
  }
  void delete_object(ObjectId id) {
    stack->perform_sync([&](Transaction& t) { t.delete_object(t.object(id)); });
  }
  // Counts the local drafts of the whole store, whoever their sender is, so a stray draft of Bo's
  // would show too.
  std::size_t local_drafts() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMLocalMessage::request()); });
  }

  nova::OperationQueue queue;
  ObjectId draft, bo;
  std::optional<std::string> saved_file_path;
};

TEST_F(DraftSaveOperationsTest, MissingInputsGiveTheirErrors) {
  // The operation is made by a function, not stored ready in the table, so its inputs are read
  // from the store only when its case runs.
  struct Case {
    const char* name;
    std::function<VLMOperationPtr()> make;
    draft_error expected;
  };
  const std::vector<Case> cases = {
      {"create without composer info", [] { return std::make_shared<VLMDraftCreateDataOperation>(); },
       draft_error::missing_composer_info},
      {"change of sender without message",
       [&] {
         // The incomplete changes of sender each leave out a single input and fill in the other
         // two, so the error can only come from the one that is missing.
         auto op = std::make_shared<VLMDraftChangeSenderDataOperation>();
         op->account = account_ref(bo);
         op->draft = ref(draft);
         return op;
       },
       draft_error::missing_composer_message},
      {"change of sender without draft",
       [&] {
         auto op = std::make_shared<VLMDraftChangeSenderDataOperation>();
         op->account = account_ref(bo);
         op->composer_message = model_copy();
         return op;
       },
       draft_error::missing_draft},
      {"change of sender without account",
       [&] {
         auto op = std::make_shared<VLMDraftChangeSenderDataOperation>();
         op->draft = ref(draft);
         op->composer_message = model_copy();
         return op;
       },
       draft_error::missing_sender},
      {"change of sender to a removed account",
       [&] {
         auto op = std::make_shared<VLMDraftChangeSenderDataOperation>();
         op->draft = ref(draft);
         op->composer_message = model_copy();
         op->account = account_ref(bo);
         // The ref is taken first and the account removed after it, so the operation holds an
         // account it can no longer find. Bo stays gone for the rest of this test, which is why
         // the cases that need him come earlier in the table.
         delete_object(bo);
         return op;
       },
       draft_error::missing_sender},
      {"save without message",
       [&] {
         auto op = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
         op->draft_info = info();
         return op;
       },
       draft_error::missing_composer_message},
      {"save without draft info",
       [&] {
         auto op = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
         op->composer_message = model_copy();
         return op;
       },
       draft_error::missing_draft},
      {"save of a draft that is gone",
       [&] {
         auto op = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
         op->composer_message = model_copy();
         op->draft_info = info();
         // The draft is still stored and the model is complete. Only the guid in the info matches
         // nothing, so the expected error shows that the save finds its draft through the info.
         op->draft_info->draft_guid = "no-such-draft";
         return op;
       },
       draft_error::missing_draft},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VLMOperationPtr op = run(c.make());
    ASSERT_TRUE(op->error());
    EXPECT_TRUE(op->error()->is(c.expected)) << op->error()->text();
    // A failed operation must leave no result, so that whoever reads the result cannot take it for
    // a draft.
    EXPECT_FALSE(op->result());
  }
  // The one draft is the one from SetUp, which these cases neither delete nor add to.
  EXPECT_EQ(local_drafts(), 1u) << "a failed operation stored a draft";
}

TEST_F(DraftSaveOperationsTest, TheSaveCopiesEndEditingIntoTheModelBeforeWritingIt) {
  // The pass with 0 has to come first: it expects local_editing_draft to be still 1 from SetUp,
  // and the pass with 1 clears it.
  for (std::int16_t end_editing : {0, 1}) {
    SCOPED_TRACE(end_editing);
    auto save = std::make_shared<VLMComposerMessageDraftUpdateDataOperation>();
    save->composer_message = model_copy();
    // The subject carries the number of the pass, so the second pass cannot succeed on what the
    // first one wrote.
    save->composer_message->set_subject("Saved " + std::to_string(end_editing));
    save->draft_info = info();
    // The value is set on the info alone; the check after the run expects the operation to have
    // put it into this same model object.
    save->draft_info->end_editing = end_editing;
    run(save);
    ASSERT_FALSE(save->error()) << save->error()->text();
    EXPECT_EQ(save->composer_message->end_editing, end_editing);
    const std::optional<DraftRef> saved = save->typed_result();
    ASSERT_TRUE(saved);
    stack->perform_read([&](Transaction& t) {
      const VLMLocalMessage d = saved->in(t);
      ASSERT_TRUE(d);
      // A save writes into the existing draft, so the ref it returns must lead to the same object
      // id and not to a new draft.
      EXPECT_EQ(d.object_id(), draft);
      EXPECT_EQ(d.subject().value_or(""), "Saved " + std::to_string(end_editing));
      EXPECT_EQ(d.local_editing_draft(), end_editing ? 0 : 1);
    });
  }
}

TEST_F(DraftSaveOperationsTest, CreationAndChangeOfSenderHandOnACommittedDraft) {
  auto create = std::make_shared<VLMDraftCreateDataOperation>();
  create->composer_info = stack->perform_read([&](Transaction& t) {
    VLMComposerInfo composer = VLMComposerInfo::init();
    // The test chooses a folder and no sender; the checks at the end expect the created draft to
    // belong to Ann's account.
    composer.selected_folder = VLMShadowRef<VLMFolder>(VLMFolder(t.object(inbox)));
    return composer;
  });
  run(create);
  ASSERT_FALSE(create->error()) << create->error()->text();
  const std::optional<DraftRef> created = create->typed_result();
  ASSERT_TRUE(created);

  auto change = std::make_shared<VLMDraftChangeSenderDataOperation>();
  change->account = account_ref(bo);
  // The result of the creation is passed on as it is, so it has to be a ref that another
  // operation, in another transaction, can resolve.
  change->draft = *created;
  // The sender pop-up has set the model's sender before its copy is taken.
  change->composer_message = stack->perform_read([&](Transaction& t) {
    auto copy = VLMComposerProxyMessage::init_with_draft(created->in(t))->mutable_copy(t);
    copy->set_sender(VLMComposerRenderSender::with_account(VLMAccount(t.object(bo))));
    return copy;
  });
  change->composer_message->set_subject("For Bo");
  run(change);
  ASSERT_FALSE(change->error()) << change->error()->text();
  const std::optional<DraftRef> moved = change->typed_result();
  ASSERT_TRUE(moved);
  stack->perform_read([&](Transaction& t) {
    const VLMLocalMessage old_draft = created->in(t);
    const VLMLocalMessage new_draft = moved->in(t);
    ASSERT_TRUE(old_draft);
    ASSERT_TRUE(new_draft);
    // A change of sender makes a second draft. The first stays in the store under Ann, and the
    // subject set on the model goes to Bo's draft.
    EXPECT_NE(new_draft.object_id(), old_draft.object_id());
    EXPECT_EQ(new_draft.sender().object_id(), bo);
    EXPECT_EQ(old_draft.sender().object_id(), account);
    EXPECT_EQ(new_draft.subject().value_or(""), "For Bo");
  });
}

TEST_F(DraftSaveOperationsTest, ADraftTheLastCommitDoesNotHoldIsNotHandedOn) {
  const DraftRef old_ref = ref(draft);
  delete_object(draft);
  auto create = std::make_shared<VLMDraftCreateDataOperation>();
  // The block stands in for the creation and returns a ref to a draft already deleted. No composer
  // info is set, yet the expected error is cannot_create_draft and not missing_composer_info, so
  // the operation goes by the block and then checks that its draft exists.
  create->data_block = [old_ref](Transaction&) { return old_ref; };
  run(create);
  ASSERT_TRUE(create->error());
  EXPECT_TRUE(create->error()->is(draft_error::cannot_create_draft)) << create->error()->text();
  EXPECT_FALSE(create->result());
}

}  // namespace
