/*
 * Exercises the clean-up operation that deletes threads without folders and top-level actions once
 * they have gone a day without a change. Tests fill the store in one transaction, move the clock
 * with advance(), run the operation on a queue and then look at what is left in new transactions.
 * Because records are tied to their transaction, object ids are what is carried from step to step.
 */
#include "Store/Cleanup/VLMCleanFolderlessMessagesActionDataOperation.h"
#include "Store/Threads/ThreadFixture.h"

#include "Platform/Dispatch/OperationQueue.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

class CleanFolderlessTest : public VLMStoreFixture {
 protected:
  void SetUp() override {
    VLMStoreFixture::SetUp();
    // The operation is created without being given a store and works on the default stack. It must
    // be set before the first run, and TearDown clears it so that the next test does not inherit
    // this one.
    nova::data::Stack::set_default_stack(stack);
    stack->perform_sync([&](Transaction& t) {
      Mailbox box = Mailbox::make(t);
      account = box.account.object_id();
      label = box.label.object_id();
    });
  }
  void TearDown() override { nova::data::Stack::set_default_stack(nullptr); }

  // One run of the clean-up; it must finish with neither result nor error.
  void clean(std::int64_t limit = 100) {
    auto op = std::make_shared<VLMCleanFolderlessMessagesActionDataOperation>();
    // Pins the default limit before it is overwritten; a test that calls clean() without an
    // argument runs with the same 100.
    EXPECT_EQ(op->limit, 100);
    op->limit = limit;
    queue.add_operation(op);
    op->wait_until_finished();
    EXPECT_FALSE(op->error()) << op->error()->text();
    EXPECT_FALSE(op->result().has_value());
  }

  // The account and its label "Work" as the transaction sees them.
  Mailbox mailbox(Transaction& t) const {
    Mailbox box;
    box.account = VLMAccount::cast(t.object(account));
    box.label = VLMFolder::cast(t.object(label));
    return box;
  }

  // A thread named `name` with one message, in the label or in no folder.
  VLMThread make_thread(Transaction& t, const std::string& name, bool labelled) {
    const Mailbox box = mailbox(t);
    VLMThread thread = box.thread(t);
    // The name is kept in a stored field so that a test can read back which threads survived a
    // run.
    thread.set_gmailThreadId(name);
    box.message(t, thread, 100, labelled ? std::vector<VLMFolder>{box.label} : std::vector<VLMFolder>{});
    VLMThreadUtility::refresh_thread(thread, t);
    return thread;
  }

  bool exists(nova::data::ObjectId id) {
    return stack->perform_read([&](Transaction& t) { return static_cast<bool>(t.object(id)); });
  }
  std::size_t count(const nova::data::FetchRequest& request) {
    return stack->perform_read([&](Transaction& t) { return t.count(request); });
  }

  nova::data::ObjectId account, label;
  nova::OperationQueue queue{"clean-folderless-test"};
};

TEST_F(CleanFolderlessTest, AThreadGoesAfterADayWithoutFoldersAndChanges) {
  nova::data::ObjectId folderless, filed;
  stack->perform_sync([&](Transaction& t) {
    folderless = make_thread(t, "folderless", false).object_id();
    filed = make_thread(t, "filed", true).object_id();
  });
  ASSERT_EQ(count(VLMMessage::request()), 2u);

  advance(23h);
  clean();
  EXPECT_TRUE(exists(folderless));

  // 23 + 1 = 24 hours: the limit is inclusive, so a thread exactly a day old already goes. Its
  // message goes with it, which takes the count from 2 to 1.
  advance(1h);  // exactly a day
  clean();
  EXPECT_FALSE(exists(folderless));
  EXPECT_EQ(count(VLMMessage::request()), 1u);

  advance(24h * 30);
  clean();
  EXPECT_TRUE(exists(filed));  // a thread with a folder stays however old
  EXPECT_EQ(count(VLMMessage::request()), 1u);
}

// The limit holds for threads and actions separately, so one number describes what is left of
// both. With 150 of each and a limit of 60, the runs leave 150 - 60 = 90, then 30, then 0. Each
// list must end in 0, because the next case fills the same store again.
struct LimitCase {
  std::int64_t limit;
  std::vector<std::size_t> left_after_each_run;
};

TEST_F(CleanFolderlessTest, EachRunTakesTheNewestCandidatesUpToTheLimit) {
  const std::vector<LimitCase> cases = {
      {100, {50, 0}},
      {0, {0}},  // no limit
      {-1, {0}},
      {60, {90, 30, 0}},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    // 150 folderless threads and 150 top-level actions, changed 2 days ago and a minute apart:
    // number 0 the most recent.
    stack->perform_sync([&](Transaction& t) {
      for (int i = 0; i < 150; ++i) {
        // The base of 48 hours puts even number 0 beyond the one-day age, so the limit alone
        // decides who goes. Number 149 is the oldest, 149 minutes further back.
        const nova::data::Date changed = t.now() - 48h - std::chrono::minutes(i);
        make_thread(t, std::to_string(i), false).set_updateDate(changed);
        VLMAction action = VLMAction::create(t);
        action.set_action_type(std::to_string(i));
        action.set_updateDate(changed);
      }
    });
    for (std::size_t left : c.left_after_each_run) {
      clean(c.limit);
      EXPECT_EQ(count(VLMThread::request()), left);
      EXPECT_EQ(count(VLMAction::request()), left);
      EXPECT_EQ(count(VLMMessage::request()), left);
      // What is left are the oldest.
      stack->perform_read([&](Transaction& t) {
        // Names are the numbers given above, small for recent. After a first run with limit 100,
        // 50 are left and each must be 100 or higher, so 0 to 99 were taken.
        for (const VLMThread& thread : VLMThread::fetch(t, VLMThread::request()))
          EXPECT_GE(std::stoi(thread.gmailThreadId().value_or("")), static_cast<int>(150 - left));
        for (const VLMAction& action : VLMAction::fetch(t, VLMAction::request()))
          EXPECT_GE(std::stoi(action.action_type().value_or("")), static_cast<int>(150 - left));
      });
    }
  }
}

TEST_F(CleanFolderlessTest, DeletedLocalDraftsAreNotDeletedAgain) {
  nova::data::ObjectId only_drafts, mixed, deleted_draft, live;
  stack->perform_sync([&](Transaction& t) {
    const Mailbox box = mailbox(t);
    VLMThread a = box.thread(t);
    VLMMessage draft = box.message(t, a, 100, {}, true);
    // Marks the draft as already deleted by the user's side of the store. A thread with nothing
    // else in it is no candidate, even without folders.
    draft.set_local_deleted_draft(1);
    VLMThreadUtility::refresh_thread(a, t);
    only_drafts = a.object_id();

    VLMThread b = box.thread(t);
    VLMMessage kept = box.message(t, b, 100, {}, true);
    kept.set_local_deleted_draft(1);
    live = box.message(t, b, 200, {}).object_id();
    VLMThreadUtility::refresh_thread(b, t);
    mixed = b.object_id();
    deleted_draft = kept.object_id();
  });
  advance(25h);
  clean();
  EXPECT_TRUE(exists(only_drafts));
  // Three messages were made. The live one is deleted and the two marked drafts stay, one in each
  // thread.
  EXPECT_EQ(count(VLMMessage::request()), 2u);
  EXPECT_TRUE(exists(mixed));  // the deleted draft still belongs to it
  EXPECT_TRUE(exists(deleted_draft));
  EXPECT_FALSE(exists(live));
}

TEST_F(CleanFolderlessTest, TopLevelActionsGoAfterADayWhateverTheirState) {
  std::map<std::string, nova::data::ObjectId> ids;
  stack->perform_sync([&](Transaction& t) {
    auto action = [&](const std::string& name, vlm_action_run_state state) {
      VLMAction a = VLMAction::create(t);
      a.set_action_run_state(raw_value(state));
      // Being retryable must not protect an action, so each of them has the flag.
      a.set_action_is_retryable(1);
      ids[name] = a.object_id();
      return a;
    };
    action("failed", vlm_action_run_state::failed);
    action("retrying", vlm_action_run_state::retryng);
    action("running", vlm_action_run_state::running);
    VLMAction parent = action("parent", vlm_action_run_state::created);
    VLMAction child = action("child", vlm_action_run_state::failed);
    // The flag keeps the child from being a candidate itself; the link is what takes it along when
    // the parent goes.
    child.set_action_has_parent(1);
    child.set_parent_action(parent);
  });
  advance(23h);
  stack->perform_sync([&](Transaction& t) {
    // The parent changes: it is young again, and its old child is not a candidate of its own.
    VLMAction::cast(t.object(ids["parent"])).set_action_no_run(1);
  });
  advance(1h);
  clean();
  EXPECT_FALSE(exists(ids["failed"]));
  EXPECT_FALSE(exists(ids["retrying"]));
  EXPECT_FALSE(exists(ids["running"]));
  EXPECT_TRUE(exists(ids["parent"]));
  EXPECT_TRUE(exists(ids["child"]));

  // The parent was changed at hour 23, so at hour 24 it was one hour old and stayed, along with
  // its 24-hour-old child. At hour 47 it is a full day old and both go.
  advance(23h);
  clean();
  EXPECT_FALSE(exists(ids["parent"]));
  EXPECT_FALSE(exists(ids["child"]));  // with its parent
}

}  // namespace
