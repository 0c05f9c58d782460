// What a clean-up leaves of a search's results, over a store of two accounts.
#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Operations/VLMCleanSearchDataOperation.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Queries/VLMSearchQueryUtility.h"
#include "Store/TwoAccountsFixture.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using nova::data::Key;

// Runs search clean-ups over threads tagged with a search index and an online flag, and checks
// which rows go, which are reset and which stay. The helpers work in order: tagged() and
// suggestions() write the store, clean() runs the operation on a queue to its end, and tags(),
// sort_rows() and suggestion_count() read back what is left. A thread that matches with online 1
// is deleted, while one with online 0 stays and falls back to 0/0. The last test goes through the
// action manager instead, with a search held open so that the clean-up has something to cancel.
class SearchCleanTest : public VLMTwoAccountsFixture {
 protected:
  // A thread of Alice's Inbox (and All Mail) with its search tags; its object id.
  ObjectId tagged(std::int64_t index, std::int64_t online) {
    return stack->perform_sync([&](Transaction& t) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox, folder_type::all_mail});
      thread.set_search_index(index);
      thread.set_search_online(online);
      // The id leaves the transaction rather than the thread, so later blocks look the row up
      // again and can notice that it is gone.
      return thread.object_id();
    });
  }
  void suggestions(std::initializer_list<std::int16_t> types) {
    stack->perform_sync([&](Transaction& t) {
      for (std::int16_t type : types) VLMSearchSuggestion::create(t).set_suggestion_type(type);
    });
  }
  // Blocks until the operation has finished, so a caller may read its error, its result and the
  // store at once. An absent index is passed through unchanged, which the failure test relies on.
  std::shared_ptr<VLMCleanSearchDataOperation> clean(std::optional<std::int64_t> index, bool wipe_all) {
    auto op = std::make_shared<VLMCleanSearchDataOperation>();
    op->search_index = index;
    op->wipe_all = wipe_all;
    queue.add_operation(op);
    op->wait_until_finished();
    return op;
  }
  // The thread's tags, or none once it is gone.
  std::optional<std::pair<std::int64_t, std::int64_t>> tags(ObjectId id) {
    return stack->perform_read([&](Transaction& t) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
      const VLMThread thread = VLMThread::cast(t.object(id));
      // A deleted row casts to a false thread. That keeps "deleted" (no value) apart from
      // "untagged", which reads {0, 0}.
      if (!thread) return std::nullopt;
      return std::pair{thread.search_index(), thread.search_online()};
    });
  }
  std::vector<ObjectId> sort_rows(ObjectId thread) {
    return stack->perform_read([&](Transaction& t) {
      // The query matches on the thread's own object, so the rows have to be collected while the
      // thread still exists.
      return t.fetch_ids(VLMThreadSort::request().where(Key("thread") == t.object(thread)));
    });
  }
  std::size_t suggestion_count() {
    return stack->perform_read([](Transaction& t) { return t.count(VLMSearchSuggestion::request()); });
  }

  nova::OperationQueue queue{"search-clean-test", 1};
};

TEST_F(SearchCleanTest, CleaningOneSearchDeletesWhatItBroughtInAndUntagsTheRest) {
  // The five threads cross the index with the flag. Cleaning index 3 deletes 3/1 and resets 3/0,
  // while 4/1, 4/0 and 0/0 must keep their tags.
  const ObjectId existed = tagged(3, 0);
  const ObjectId brought = tagged(3, 1);
  const ObjectId other_search = tagged(4, 1);
  const ObjectId other_existed = tagged(4, 0);
  const ObjectId untagged = tagged(0, 0);
  suggestions({0, 0, 2});
  const std::vector<ObjectId> brought_rows = sort_rows(brought);
  // Without this check the loop over the sort rows below would pass on an empty list and prove
  // nothing.
  ASSERT_FALSE(brought_rows.empty());

  const auto op = clean(3, false);
  ASSERT_FALSE(op->error());
  EXPECT_EQ(op->typed_result(), 4);  // two suggestions, one thread deleted, one untagged

  EXPECT_EQ(tags(brought), std::nullopt);
  stack->perform_read([&](Transaction& t) {
    for (const ObjectId& row : brought_rows) EXPECT_FALSE(t.object(row)) << "a sort row of a deleted thread is left";
  });
  EXPECT_EQ(tags(existed), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(tags(other_search), (std::pair<std::int64_t, std::int64_t>{4, 1}));
  EXPECT_EQ(tags(other_existed), (std::pair<std::int64_t, std::int64_t>{4, 0}));
  EXPECT_EQ(tags(untagged), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(suggestion_count(), 1u);  // type 2 stays
}

TEST_F(SearchCleanTest, CleaningOneSearchKeepsTheThreadsOtherSearchesBroughtIn) {
  // Search 1's thread and search 2's: cleaning 1 takes only its own.
  const ObjectId first = tagged(1, 1);
  const ObjectId second = tagged(2, 1);
  ASSERT_FALSE(clean(1, false)->error());
  EXPECT_EQ(tags(first), std::nullopt);
  EXPECT_EQ(tags(second), (std::pair<std::int64_t, std::int64_t>{2, 1}));
  // The second clean-up shows that the first left thread 2 fully tagged: it can still be found by
  // its index and deleted.
  ASSERT_FALSE(clean(2, false)->error());
  EXPECT_EQ(tags(second), std::nullopt);
}

TEST_F(SearchCleanTest, WipingAllDeletesEverySearchOnlyThreadAndUntagsEveryOtherInOneStatement) {
  tagged(3, 1);
  tagged(4, 1);
  const ObjectId existed = tagged(3, 0);
  // This thread carries no tags, so it stays out of the count: two deleted (3/1 and 4/1) plus one
  // reset (3/0) give the 3 expected below.
  tagged(0, 0);

  const auto statements = stack->perform_sync([&](Transaction& t) {
    // Loaded before the reset on purpose: the later reads through this same object show that the
    // change also reaches threads already in memory.
    const VLMThread loaded = VLMThread::cast(t.object(existed));
    EXPECT_EQ(loaded.search_index(), 3);
    // Taken after the thread was loaded and read, so that statements spent on that are not charged
    // to the reset.
    const std::uint64_t before = t.statement_count();
    EXPECT_EQ(VLMSearchQueryUtility::reset_search_tags(-1, true, t), 3);
    // Computed before the reads below for the same reason, as they could add statements of their
    // own.
    const std::uint64_t used = t.statement_count() - before;
    EXPECT_EQ(loaded.search_index(), 0) << "a loaded thread reads the reset tags";
    EXPECT_EQ(loaded.search_online(), 0);
    return used;
  });
  EXPECT_EQ(statements, 1u);
}

TEST_F(SearchCleanTest, WipingAllLeavesNoSearchDataAndOnAStoreWithoutAnyItCountsNothing) {
  const ObjectId brought3 = tagged(3, 1);
  const ObjectId brought4 = tagged(4, 1);
  const ObjectId existed = tagged(3, 0);
  const ObjectId untagged = tagged(0, 0);
  suggestions({0});

  const auto op = clean(-1, true);
  ASSERT_FALSE(op->error());
  EXPECT_EQ(op->typed_result(), 4);  // one suggestion, two threads deleted, one untagged
  EXPECT_EQ(tags(brought3), std::nullopt);
  EXPECT_EQ(tags(brought4), std::nullopt);
  EXPECT_EQ(tags(existed), (std::pair<std::int64_t, std::int64_t>{0, 0}));
  EXPECT_EQ(tags(untagged), (std::pair<std::int64_t, std::int64_t>{0, 0}));

  // Both remaining threads read 0/0 by now and the suggestion is gone, so a second wipe succeeds
  // with a count of 0 rather than with no result.
  const auto again = clean(-1, true);
  ASSERT_FALSE(again->error());
  EXPECT_EQ(again->typed_result(), 0);
}

TEST_F(SearchCleanTest, ACleanUpWithoutIndexFailsAndChangesNothing) {
  const ObjectId brought = tagged(3, 1);
  // Even with wipe_all set an index must be given, as the -1 of the other wipes is. The tags still
  // reading 3/1 show that the error came before any change.
  const auto op = clean(std::nullopt, true);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::missing_search_index));
  EXPECT_EQ(tags(brought), (std::pair<std::int64_t, std::int64_t>{3, 1}));
}

// A server search that runs until it is cancelled.
class HeldSearchFactory : public VLMSearchOperationFactory {
 public:
  VLMOperationPtr make_search_operation(const std::shared_ptr<VLMSearchInfo>&) override {
    auto op = std::make_shared<VLMBaseOperation>();
    // The block reports the start but never finishes the operation, so the search stays open until
    // it is cancelled. A promise can be set once, so one factory serves one search.
    op->set_execute_block([this](VLMBaseOperation&) { started.set_value(); });
    return op;
  }
  std::promise<void> started;
};

TEST_F(SearchCleanTest, ACleanUpRequestCancelsTheRunningSearch) {
  auto manager = std::make_unique<VLMActionManager>(std::make_shared<VLMPublishedFolder>(),
                                                    [] { return VLMActionManager::ThreadRefs(); });
  auto factory = std::make_shared<HeldSearchFactory>();
  manager->set_search_operation_factory(factory);
  std::promise<std::optional<VLMError>> searched;
  manager->search(std::make_shared<VLMSearchInfo>(), [&](const std::optional<VLMError>& error) { searched.set_value(error); });
  // Waits until the search is really running, not just queued, before the clean-up is asked for.
  // The time limit turns a start that never comes into a failure instead of a hang.
  ASSERT_EQ(factory->started.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // Keeps the operation alive through its own pointer, so its cancelled state can be read after it
  // has left the queue.
  const VLMOperationPtr running = std::dynamic_pointer_cast<VLMBaseOperation>(manager->search_queue.operations().at(0));

  std::promise<std::optional<std::int64_t>> cleaned;
  manager->clean_search(-1, true, [&](std::optional<std::int64_t> count, const std::optional<VLMError>&) { cleaned.set_value(count); });
  auto search_end = searched.get_future();
  ASSERT_EQ(search_end.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  // A cancelled search completes without an error, so its caller sees an ordinary end.
  EXPECT_FALSE(search_end.get());
  EXPECT_TRUE(running->is_cancelled());
  auto clean_end = cleaned.get_future();
  ASSERT_EQ(clean_end.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  EXPECT_EQ(clean_end.get(), 0);
  // The completions capture the promises by reference, and the manager was declared before them,
  // so it would otherwise be destroyed after them.
  manager.reset();
}

}  // namespace
