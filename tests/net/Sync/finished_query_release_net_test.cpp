// The Gmail queries of the thread-list sync against google-fake, once finished: nothing of the
// call keeps them (and their answers) alive after their last owner has let them go.
#include "Sync/ListSync/VLMGmailThreadBatch.h"
#include "Sync/ListSync/VLMListSyncThreadBatchOperation.h"
#include "Sync/ListSync/VLMListSyncThreadGetMessagesGmailOperation.h"
#include "Sync/Queries/VLMListThreadsGmailOperation.h"
#include "Sync/ThreadListSyncNetTest.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

using namespace nova::test;

namespace {

// The operation as production makes it, telling when it is destroyed.
template <class Op>
class Noticed : public Op {
 public:
  // Runs before the base operation's members are destroyed, on whichever thread drops the last
  // reference. The future keeps the shared state alive, so the test can still read the signal
  // after the operation is gone.
  ~Noticed() override { gone.set_value(); }
  std::promise<void> gone;
};

// Adds nothing to the thread-list fixture, which supplies the account, the generated threads and
// the runner.
class FinishedQueryReleaseNetTest : public ThreadListSyncNetTest {};

}  // namespace

TEST_F(FinishedQueryReleaseNetTest, AFinishedQueryIsDestroyedOnceItsOwnerLetsItGo) {
  // Three threads of two messages give 3 thread ids and 3 × 2 = 6 message ids, the sizes the
  // answers are checked against.
  const auto threads = generate(3, 2);
  std::vector<std::string> thread_ids, message_ids;
  for (const auto& thread : threads) {
    thread_ids.push_back(thread.id);
    message_ids.insert(message_ids.end(), thread.messages.begin(), thread.messages.end());
  }

  struct Case {
    const char* name;
    // The future goes out through a reference because the operation is returned as its base type,
    // which has no promise to ask. It has to be taken here, while the concrete type is known.
    std::function<std::shared_ptr<VLMQueryServiceConnGmailOperation>(std::future<void>& gone)> make;
    // Proves that a real answer arrived, so the release check is not passed by a query that held
    // nothing.
    std::function<bool(const VLMValue& result)> answered;
  };
  const std::vector<Case> cases = {
      {"threads.list, a single query",
       [&](std::future<void>& gone) {
         auto op = std::make_shared<Noticed<VLMListThreadsGmailOperation>>();
         op->account_shadow = account_;
         op->label_id = "INBOX";
         gone = op->gone.get_future();
         return op;
       },
       [](const VLMValue& result) {
         const auto* list = result.get<VLMGmailThreadList>();
         return list && list->threads.size() == 3;
       }},
      {"threads.get, a batch read into threads",
       [&](std::future<void>& gone) {
         auto op = std::make_shared<Noticed<VLMListSyncThreadBatchOperation>>();
         op->account_shadow = account_;
         op->thread_ids = thread_ids;
         op->format = "minimal";
         gone = op->gone.get_future();
         return op;
       },
       [](const VLMValue& result) {
         const auto* batch = result.get<VLMGmailThreadBatch>();
         return batch && batch->threads.size() == 3;
       }},
      {"messages.get, a batch kept as answered",
       [&](std::future<void>& gone) {
         auto op = std::make_shared<Noticed<VLMListSyncThreadGetMessagesGmailOperation>>();
         op->account_shadow = account_;
         op->messages_id = message_ids;
         gone = op->gone.get_future();
         return op;
       },
       [](const VLMValue& result) {
         const auto* batch = result.get<nova::google::BatchResult>();
         // One success for each of the six message ids, so no part of the batch was lost.
         return batch && batch->successes.size() == 6;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::future<void> gone;
    // This is the test's one lasting reference. The factory's local pointer is gone on return, and
    // the vector passed to run is a temporary that ends with its statement.
    std::shared_ptr<VLMQueryServiceConnGmailOperation> op = c.make(gone);
    run(std::vector{op});
    ASSERT_FALSE(op->error()) << op->error()->text();
    EXPECT_TRUE(c.answered(op->result()));
    // From here, a reference left in a callback, a queue or the answer's delivery would keep the
    // destructor from running, and the wait below would time out.
    op.reset();
    // The answer's delivery lets go of its copy on the callback queue, soon after the finish.
    EXPECT_EQ(gone.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the finished query is still alive, and its answer with it";
  }
}
