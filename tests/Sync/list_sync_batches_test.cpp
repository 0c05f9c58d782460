// The Gmail batches of the thread-list sync take their ids from the operation before them, and
// a threads.get answer keeps, for a failed part, the thread id it asked for.
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Sync/ListSync/VLMGmailThreadBatch.h"
#include "Sync/ListSync/VLMListSyncThreadBatchOperation.h"
#include "Sync/ListSync/VLMListSyncThreadGetMessagesGmailOperation.h"

#include <gtest/gtest.h>

namespace {

// Gives a step that has already finished with value. The batches under test are not queued
// themselves: they depend on this step and are asked directly whether they would run and what they
// would request.
std::shared_ptr<VLMBaseOperation> batch_finished_with(VLMValue value) {
  auto previous = std::make_shared<VLMBaseOperation>();
  previous->set_execute_block([value](VLMBaseOperation& op) { op.finish(value, std::nullopt); });
  nova::OperationQueue queue("list_sync_batches_test", 1);
  queue.add_operations(std::vector{previous}, true);
  return previous;
}

// std::get throws if the query is not a batch, so a query of another kind fails the test. The
// paths keep the order of the parts.
std::vector<std::string> paths(const nova::google::ServiceQuery& query) {
  std::vector<std::string> all;
  for (const auto& part : std::get<nova::google::BatchQuery>(query).parts)
    all.push_back(part.query.path_and_query());
  return all;
}

VLMGmailThread thread(std::optional<std::string> id) {
  VLMGmailThread t;
  t.id = std::move(id);
  return t;
}

TEST(ListSyncBatches, TheThreadsBatchTakesTheIdsOfAListPageOrOfThreadsBeforeIt) {
  VLMGmailThreadList page;
  // The thread without an id gives no part. The slash in "t/2" must be escaped as %2F, or it would
  // split the id into two path segments.
  page.threads = {thread("t1"), thread(std::nullopt), thread("t/2")};
  // The input may be a whole list page or a bare vector of threads, two different value types that
  // the batch has to recognise.
  const struct {
    VLMValue input;
    std::vector<std::string> parts;
  } cases[] = {
      {page, {"/gmail/v1/users/me/threads/t1?format=minimal", "/gmail/v1/users/me/threads/t%2F2?format=minimal"}},
      {std::vector<VLMGmailThread>{thread("t3")}, {"/gmail/v1/users/me/threads/t3?format=minimal"}},
  };
  for (const auto& c : cases) {
    VLMListSyncThreadBatchOperation batch;
    batch.format = "minimal";
    // The ids come through the dependency, so it has to be added before should_execute() or
    // build_query() is called.
    batch.add_dependency(batch_finished_with(c.input));
    ASSERT_TRUE(batch.should_execute());
    EXPECT_EQ(paths(batch.build_query()), c.parts);
  }
  // No threads on the page, or nothing before: nothing to ask, and the step is skipped.
  for (VLMValue input : {VLMValue(VLMGmailThreadList{}), VLMValue()}) {
    VLMListSyncThreadBatchOperation batch;
    batch.add_dependency(batch_finished_with(input));
    EXPECT_FALSE(batch.should_execute());
  }
}

TEST(ListSyncBatches, TheMessagesBatchTakesTheIdsOfTheMessagesBeforeIt) {
  VLMGmailMessage first, second;
  first.id = "m1";
  second.id = "m2";
  VLMListSyncThreadGetMessagesGmailOperation get;
  // The message in the middle has no id and is left out. The test sets no format here, and the
  // paths still ask for the full one.
  get.add_dependency(batch_finished_with(std::vector<VLMGmailMessage>{first, VLMGmailMessage{}, second}));
  EXPECT_EQ(paths(get.build_query()),
            (std::vector<std::string>{"/gmail/v1/users/me/messages/m1?format=full", "/gmail/v1/users/me/messages/m2?format=full"}));
}

TEST(ListSyncBatches, AFailedThreadPartKeepsTheThreadIdItAskedFor) {
  // Part names count from 1 in the order of the ids asked for, so "item-2" belongs to t2. The
  // results arrive by name, which is why read() needs the list of ids as well.
  nova::google::BatchResult result;
  result.successes["item-1"] = R"({"id": "t1", "messages": [{"id": "m1", "labelIds": ["INBOX"]}]})";
  result.successes["item-3"] = "not json";
  result.failures["item-2"] = nova::google::GoogleError{};
  const VLMGmailThreadBatch read = VLMGmailThreadBatch::read(result, {"t1", "t2", "t3"});
  ASSERT_EQ(read.threads.size(), 1u);
  EXPECT_EQ(read.threads[0].id, "t1");
  // t2 failed on the server and t3 succeeded but could not be parsed; both count as failed. Only
  // t3 is listed as unreadable, because for t2 there was no answer to read.
  EXPECT_EQ(read.failed_thread_ids, (std::set<std::string>{"t2", "t3"}));
  ASSERT_EQ(read.unreadable.size(), 1u);
  EXPECT_EQ(read.unreadable[0].first, "t3");
}

TEST(ListSyncBatches, AReadThreadBatchKeepsItsFailuresButNotTheAnswersItRead) {
  nova::google::BatchResult result;
  result.successes["item-1"] = R"({"id": "t1", "messages": [{"id": "m1", "labelIds": ["INBOX"]}]})";
  result.failures["item-2"] = nova::google::GoogleError{};
  // The message is set to show that the failure survives reading with its details, while the text
  // of the parsed answer is dropped.
  result.failures["item-2"].message = "backend error";
  const VLMGmailThreadBatch read = VLMGmailThreadBatch::read(result, {"t1", "t2"});
  EXPECT_TRUE(read.batch.successes.empty()) << "the answer's text stays with the batch while the refresh runs";
  ASSERT_EQ(read.batch.failures.size(), 1u);
  EXPECT_EQ(read.batch.failures.begin()->second.message, "backend error");
  EXPECT_EQ(read.threads.size(), 1u);
}

}  // namespace
