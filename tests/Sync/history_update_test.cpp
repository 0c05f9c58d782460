// The folder history id step: the highest history id of the stored messages raises the folder's
// gmailHistoryId, never lowers it, and stamps lastUpdate.
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/History/VLMHistoryInfo.h"
#include "Sync/History/VLMHistoryUpdateOperation.h"
#include "support/SyncFixture.h"

#include <gtest/gtest.h>

namespace {

// A step of a chain that finishes with a fixed value.
VLMOperationPtr finished_with(VLMValue value) {
  // The block keeps its own copy of value, so the step can run on the queue after this function
  // has returned.
  auto step = std::make_shared<VLMBaseOperation>();
  step->set_execute_block([value](VLMBaseOperation& op) { op.finish(value, std::nullopt); });
  return step;
}

class HistoryUpdateTest : public VLMSyncFixture {
 protected:
  // The base SetUp has to run first, because the shadow is made through stack. The shadow outlives
  // its transaction and is what the operations are given as their folder.
  void SetUp() override {
    VLMSyncFixture::SetUp();
    inbox_ = stack->perform_sync([&](Transaction& t) { return VLMFolderShadow::make(folder(t, "INBOX")); });
  }

  // An absent history_id leaves the stored gmailHistoryId as it is; it does not clear it.
  // lastUpdate always goes back to old_date, so a later stamp can be told from the starting value.
  void set_folder(std::optional<std::uint64_t> history_id) {
    stack->perform_sync([&](Transaction& t) {
      VLMFolder inbox = folder(t, "INBOX");
      if (history_id) inbox.set_gmailHistoryId(*history_id);
      inbox.set_lastUpdate(old_date);
    });
  }
  // Messages of the Inbox with these history ids (0: none given); their shadows.
  std::vector<std::shared_ptr<VLMMessageShadow>> store_messages(const std::vector<std::uint64_t>& history_ids) {
    return stack->perform_sync([&](Transaction& t) {
      std::vector<std::shared_ptr<VLMMessageShadow>> shadows;
      for (const std::uint64_t history_id : history_ids) {
        // made_ keeps counting across calls, so three calls with three ids each give m1 to m9 and
        // no message or thread id is used twice in a test.
        const std::string id = "m" + std::to_string(++made_);
        VLMThread thread = VLMThread::create(t);
        thread.set_gmailThreadId("t" + id);
        thread.set_account(alice(t));
        VLMMessage message = VLMMessage::create(t);
        message.set_gmailMessageId(id);
        message.set_account(alice(t));
        message.set_thread(thread);
        // Zero leaves the attribute unset instead of storing a 0.
        if (history_id) message.set_historyId(history_id);
        message.add_to_folders(folder(t, "INBOX"));
        shadows.push_back(VLMMessageShadow::make(message));
      }
      return shadows;
    });
  }
  struct Stored {
    std::uint64_t history_id;
    std::optional<nova::data::Date> last_update;
  };
  // Reads the folder again in a transaction of its own and copies the values out, so the tests
  // compare what was stored and not what the operation reports.
  Stored stored() {
    return stack->perform_read([&](Transaction& t) {
      const VLMFolder inbox = folder(t, "INBOX");
      return Stored{inbox.gmailHistoryId(), inbox.lastUpdate()};
    });
  }
  void run_chain(const VLMOperationList& ops) {
    add_chain(queue, ops);
    // The tests read the result of the last operation, which takes its input from the steps before
    // it, so waiting for that one is enough.
    ops.back()->wait_until_finished();
  }
  // Passes the list directly instead of through a chain. An empty list and no list are different
  // inputs, hence the optional. The call waits for the operation, so callers can read its result
  // at once.
  std::shared_ptr<VLMHistoryUpdateOperation> update(std::optional<std::vector<std::shared_ptr<VLMMessageShadow>>> added) {
    auto op = std::make_shared<VLMHistoryUpdateOperation>();
    op->folder_shadow = inbox_;
    op->added_messages = std::move(added);
    queue.add_operations(std::vector<std::shared_ptr<VLMBaseOperation>>{op}, true);
    return op;
  }

  // One billion seconds after 1970 is September 2001, well before any stamp taken from the running
  // clock.
  const nova::data::Date old_date = nova::data::Date(std::chrono::seconds(1'000'000'000));
  std::shared_ptr<VLMFolderShadow> inbox_;
  int made_ = 0;
  nova::OperationQueue queue{"history_update_test", 1};
};

TEST_F(HistoryUpdateTest, RaisesTheFolderToTheHighestMessageIdButNeverLowersIt) {
  struct Case {
    std::uint64_t folder_id;
    std::uint64_t expected;
  };
  // The highest of 5, 9 and 7 is 9: a folder at 8 or 0 rises to 9, one at 12 stays. The 9 stands
  // in the middle, so taking the first or last id would fail. Messages of earlier rounds stay in
  // the folder but carry the same ids.
  for (const Case& c : {Case{8, 9}, Case{12, 12}, Case{0, 9}}) {
    SCOPED_TRACE(c.folder_id);
    set_folder(c.folder_id);
    const auto op = update(store_messages({5, 9, 7}));
    EXPECT_FALSE(op->error());
    EXPECT_EQ(op->typed_result(), c.expected);
    EXPECT_EQ(stored().history_id, c.expected);
    ASSERT_TRUE(stored().last_update);
    EXPECT_GT(*stored().last_update, old_date);
  }
}

TEST_F(HistoryUpdateTest, AnEmptyListUsesEveryMessageOfTheFolder) {
  // The returned shadows are dropped on purpose: the operation gets an empty list, so the 40 can
  // come only from the folder's own messages.
  store_messages({3, 40, 11});
  set_folder(8);
  const auto op = update(std::vector<std::shared_ptr<VLMMessageShadow>>{});
  EXPECT_EQ(op->typed_result(), 40u);
  EXPECT_EQ(stored().history_id, 40u);
}

TEST_F(HistoryUpdateTest, MessagesWithoutHistoryIdsOnlyStampLastUpdate) {
  // The case without an id must come first. set_folder does not clear a stored id, so after the
  // round with 6 the folder could no longer start at 0.
  for (const std::optional<std::uint64_t> start : {std::optional<std::uint64_t>(), std::optional<std::uint64_t>(6)}) {
    SCOPED_TRACE(start.value_or(0));
    set_folder(start);
    const auto op = update(store_messages({0, 0}));
    EXPECT_FALSE(op->error());
    EXPECT_EQ(op->typed_result(), start.value_or(0));
    EXPECT_EQ(stored().history_id, start.value_or(0));
    ASSERT_TRUE(stored().last_update);
    EXPECT_GT(*stored().last_update, old_date);
  }
}

TEST_F(HistoryUpdateTest, ReadsTheStoredMessagesAndAListingFromTheChainBeforeIt) {
  set_folder(8);
  VLMValueList stored_shadows;
  for (const auto& shadow : store_messages({5, 9})) stored_shadows.emplace_back(shadow);
  store_messages({70});  // in the folder, but not stored by the chain
  VLMHistoryInfo far;
  far.history_id = 30;
  VLMHistoryInfo near;
  near.history_id = 50;

  // The folder is at 8 and the chain's messages reach 9, so the result is 9. The 70 would win if
  // the operation looked through the folder here.
  auto without_listing = std::make_shared<VLMHistoryUpdateOperation>();
  without_listing->folder_shadow = inbox_;
  run_chain({finished_with(stored_shadows), without_listing});
  EXPECT_EQ(without_listing->typed_result(), 9u);

  // Of two listings the one farthest back counts.
  auto with_listings = std::make_shared<VLMHistoryUpdateOperation>();
  with_listings->folder_shadow = inbox_;
  // The listings finished with 30 and 50, and the lower one is taken. It lies above the 9 that the
  // folder and the stored messages have, so the folder rises to 30. The operation has to look past
  // the step directly before it to find them.
  run_chain({finished_with(far), finished_with(near),
             finished_with(stored_shadows), with_listings});
  EXPECT_EQ(with_listings->typed_result(), 30u);
  EXPECT_EQ(stored().history_id, 30u);
}

TEST_F(HistoryUpdateTest, FailsWithoutItsFolder) {
  auto no_shadow = std::make_shared<VLMHistoryUpdateOperation>();
  queue.add_operations(std::vector<std::shared_ptr<VLMBaseOperation>>{no_shadow}, true);
  ASSERT_TRUE(no_shadow->error());
  EXPECT_TRUE(no_shadow->error()->is(data_error::missing_folder));

  // Here the shadow is still set but the folder behind it is gone, so the same error is reached by
  // the lookup and not by the missing shadow.
  stack->perform_sync([&](Transaction& t) { t.delete_object(folder(t, "INBOX").object()); });
  const auto gone = update(std::nullopt);
  ASSERT_TRUE(gone->error());
  EXPECT_TRUE(gone->error()->is(data_error::missing_folder));
}

}  // namespace
