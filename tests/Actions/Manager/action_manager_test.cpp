// Routing of commands, the queues batches go to, the counts of batches and drafts in flight,
// and the commands that end at once.
#include "ActionManagerFixture.h"
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Threads/VLMSortThreadUtility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>

namespace {

// Sets the type and the block and leaves the other fields as a new command has them; a test that
// needs threads or a local_block sets them on the result.
VLMActionCommand command(vlm_action_type type, std::function<void(const std::optional<VLMError>&)> block = nullptr) {
  VLMActionCommand command;
  command.action_type = type;
  command.block = std::move(block);
  return command;
}

TEST_F(VLMActionManagerFixture, CommandsTakeTheirPaths) {
  select(folder_type::inbox);
  // Held, so that the record-making operations stay in the queue and can be looked at instead of
  // running.
  manager->action_local_queue.set_suspended(true);
  // One type for the compose router, one for the interface dispatcher, and two that are stored as
  // records. A menu message takes the record path too, although its name is close to the compose
  // commands.
  for (vlm_action_type type : {vlm_action_type::reply_all, vlm_action_type::refresh_inbox_action, vlm_action_type::send_menu_message,
                               vlm_action_type::snooze})
    manager->run_action(command(type));
  nova::drain_main_queue();
  EXPECT_EQ(router->composed, std::vector<vlm_action_type>{vlm_action_type::reply_all});
  EXPECT_EQ(router->shown, std::vector<vlm_action_type>{vlm_action_type::refresh_inbox_action});
  const auto queued = manager->action_local_queue.operations();
  ASSERT_EQ(queued.size(), 2u);
  std::vector<vlm_action_type> stored;
  for (const auto& op : queued) {
    auto create = std::dynamic_pointer_cast<VLMActionCreateDataOperation>(op);
    ASSERT_TRUE(create);
    EXPECT_EQ(create->queue_priority(), nova::QueuePriority::very_high);
    stored.push_back(create->info->action_type);
  }
  EXPECT_EQ(stored, (std::vector<vlm_action_type>{vlm_action_type::send_menu_message, vlm_action_type::snooze}));
  // Cancelled before the queue is released, so no record is made of them. The queue must not stay
  // suspended with work in it, because settle_manager() waits in TearDown for its count to reach
  // zero.
  manager->action_local_queue.cancel_all_operations();
  manager->action_local_queue.set_suspended(false);
}

// No select() here: the published folder is still empty, so the archive has nothing to act in. The
// error reaches the command's block once, and no operation is queued.
TEST_F(VLMActionManagerFixture, WithoutASelectedFolderTheBlockGetsTheError) {
  std::vector<std::optional<VLMError>> answers;
  manager->run_action(
      command(vlm_action_type::archive, [&](const std::optional<VLMError>& e) { answers.push_back(e); }));
  nova::drain_main_queue();
  ASSERT_EQ(answers.size(), 1u);
  ASSERT_TRUE(answers[0]);
  EXPECT_TRUE(answers[0]->is(action_error::missing_selected_folder));
  EXPECT_EQ(manager->action_local_queue.operation_count(), 0u);
}

// The request decides the queue, not the record: a run with a send_draft request goes to the
// sender queue, a run with a null request to the remote queue, as a retry does.
TEST_F(VLMActionManagerFixture, ASendRunsOnTheSenderQueueAndItsRetryOnTheRemoteQueue) {
  select(folder_type::draft);
  auto [single, single_guid] = send_record(false);
  auto [group, group_guid] = send_record(true);
  // Both queues are held so that the counts below are read while the two batches are certainly
  // still in flight.
  manager->sender_queue.set_suspended(true);
  manager->action_remote_queue.set_suspended(true);

  // Atomic because the block may run on a queue's thread. It refers to locals of the test, so the
  // test has to wait for the queue before it returns.
  std::atomic<int> blocks{0};
  auto send = request(vlm_action_type::send_draft);
  send->block = [&](const std::optional<VLMError>& error) {
    EXPECT_FALSE(error);
    ++blocks;
  };
  manager->run_actions({single}, send);
  manager->run_actions({group}, nullptr);
  EXPECT_EQ(manager->sender_queue.operation_count(), 1u);
  EXPECT_EQ(manager->action_remote_queue.operation_count(), 1u);
  EXPECT_EQ(manager->acting(), 2);
  // The group's shadow is that of its top record, which has no draft of its own; its guid is found
  // through the send record below it.
  EXPECT_EQ(manager->sending_guids(), (std::set<std::string>{single_guid, group_guid}));

  manager->sender_queue.set_suspended(false);
  manager->sender_queue.wait_until_all_operations_are_finished();
  EXPECT_EQ(blocks.load(), 1);
  // Each batch takes out its own draft when it ends: the single one is gone while the held group
  // is still listed.
  EXPECT_EQ(manager->sending_guids(), std::set<std::string>{group_guid});
  manager->action_remote_queue.set_suspended(false);
  manager->action_remote_queue.wait_until_all_operations_are_finished();
  EXPECT_EQ(manager->acting(), 0);
  EXPECT_TRUE(manager->sending_guids().empty());
}

TEST_F(VLMActionManagerFixture, SetReadThatChangesNothingDoesNothing) {
  select(folder_type::inbox);
  stack->perform_sync([&](Transaction& t) {
    // The first thread is read, the second unread; together they are the selection that a call
    // without threads works on.
    selected_threads = {VLMShadowRef<VLMThread>(add_thread(t, alice, {folder_type::inbox}, false)),
                        VLMShadowRef<VLMThread>(add_thread(t, alice, {folder_type::inbox}, true))};
  });
  int blocks = 0;
  manager->action_local_queue.set_suspended(true);
  // Already read (none unread) / already unread (one unread is enough).
  manager->set_read(false, VLMActionManager::ThreadRefs{selected_threads[0]}, [&](const auto&) { ++blocks; });
  // With nullopt the threads come from the fixture's callback, which returns selected_threads.
  manager->set_read(true, std::nullopt, [&](const auto&) { ++blocks; });
  nova::drain_main_queue();
  EXPECT_EQ(manager->action_local_queue.operation_count(), 0u);
  // Marking the unread selection read makes a record.
  manager->set_read(false, std::nullopt, [&](const auto&) { ++blocks; });
  nova::drain_main_queue();
  ASSERT_EQ(manager->action_local_queue.operation_count(), 1u);
  EXPECT_EQ(std::dynamic_pointer_cast<VLMActionCreateDataOperation>(manager->action_local_queue.operations()[0])
                ->info->action_type,
            vlm_action_type::mark_as_read);
  manager->action_local_queue.cancel_all_operations();
  manager->action_local_queue.set_suspended(false);
  // Neither the two calls without effect nor the cancelled operation answers its block.
  EXPECT_EQ(blocks, 0);
}

// Index 0 stands for no search. With false as second argument the completion gets neither count
// nor error.
TEST_F(VLMActionManagerFixture, CleaningNoSearchCompletesAtOnce) {
  int calls = 0;
  // The queue is held and the main queue is not drained, so the one call counted below must have
  // come from inside clean_search() itself.
  manager->search_clean_queue.set_suspended(true);
  manager->clean_search(0, false, [&](std::optional<std::int64_t> count, const std::optional<VLMError>& error) {
    EXPECT_FALSE(count);
    EXPECT_FALSE(error);
    ++calls;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(manager->search_clean_queue.operation_count(), 0u);
  // With true the same index does queue an operation, and a null completion is accepted.
  manager->clean_search(0, true, nullptr);
  EXPECT_EQ(manager->search_clean_queue.operation_count(), 1u);
  manager->search_clean_queue.set_suspended(false);
  manager->search_clean_queue.wait_until_all_operations_are_finished();
}

// Once set_terminating() was called, a command still stores its record and hides the row, but the
// batch that would follow is dropped.
TEST_F(VLMActionManagerFixture, AfterQuittingBeganRecordsAreMadeButNothingRuns) {
  select(folder_type::inbox);
  VLMShadowRef<VLMThread> thread;
  stack->perform_sync([&](Transaction& t) { thread = VLMShadowRef<VLMThread>(add_thread(t, alice, {folder_type::inbox})); });
  manager->set_terminating();
  std::atomic<bool> local{false};
  std::atomic<int> blocks{0};
  VLMActionCommand archive = command(vlm_action_type::archive, [&](const auto&) { ++blocks; });
  archive.threads = VLMActionManager::ThreadRefs{thread};
  // local_block runs once the record is stored, block when the batch has ended; here the first is
  // called and the second is not.
  archive.local_block = [&] { local = true; };
  manager->run_action(std::move(archive));
  nova::drain_main_queue();
  manager->action_local_queue.wait_until_all_operations_are_finished();
  EXPECT_TRUE(local.load());
  EXPECT_EQ(manager->action_remote_queue.operation_count(), 0u);
  EXPECT_EQ(manager->acting(), 0);
  // The dropped batch is not waited for: the quit would never end.
  EXPECT_EQ(manager->handing_over(), 0);
  EXPECT_EQ(blocks.load(), 0);
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.count(VLMAction::request()), 1u);
    EXPECT_EQ(VLMThreadUtility::get_thread_sort(thread.in(t), alice.folder(t, folder_type::inbox)).action_removed(), 1);
  });
}

// Four writers start 250 batches each, 1000 in all, over eight shared records, so one draft can be
// in several batches at once. At the end the count must be zero and no guid may be left.
TEST_F(VLMActionManagerFixture, CountsStayConsistentOverManyConcurrentBatches) {
  constexpr int writers = 4;
  constexpr int per_writer = 250;
  std::vector<std::pair<std::shared_ptr<VLMActionShadow>, std::string>> records;
  for (int i = 0; i < 8; ++i) records.push_back(send_record(i % 2 == 1));
  std::atomic<int> blocks{0};
  std::atomic<bool> done{false};
  std::atomic<int> inconsistent{0};
  // Reads the count while batches are added and ended. Any value from 0 to 1000 is right at some
  // moment; one outside shows a lost or doubled step.
  std::thread reader([&] {
    while (!done.load()) {
      const int acting = manager->acting();
      if (acting < 0 || acting > writers * per_writer) ++inconsistent;
    }
  });
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&, w] {
      for (int i = 0; i < per_writer; ++i) {
        // Writer 1 starts at (250 + 0) % 8 = 2, writer 3 at 750 % 8 = 6. Since each start is even,
        // an even i meets a single record and gets a request, and an odd i meets a group and runs
        // without one.
        const auto& [shadow, guid] = records[(w * per_writer + i) % records.size()];
        std::shared_ptr<VLMRunActionInfo> info;
        if (i % 2 == 0) {
          info = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>());
          info->action_type = vlm_action_type::send_draft;
          info->block = [&](const std::optional<VLMError>&) { ++blocks; };
        }
        manager->run_actions({shadow}, info);
      }
    });
  }
  // The writers are joined before the queues are waited for; otherwise a queue could run empty
  // while more batches were still to come.
  for (auto& t : threads) t.join();
  manager->sender_queue.wait_until_all_operations_are_finished();
  manager->action_remote_queue.wait_until_all_operations_are_finished();
  done = true;
  reader.join();
  EXPECT_EQ(inconsistent.load(), 0);
  // Half of the batches carry a block: 1000 / 2 = 500 calls.
  EXPECT_EQ(blocks.load(), writers * per_writer / 2);
  EXPECT_EQ(manager->acting(), 0);
  EXPECT_TRUE(manager->sending_guids().empty());
}

}  // namespace

namespace {

TEST_F(VLMActionManagerFixture, CleaningASearchClearsItsTracesOnly) {
  stack->perform_sync([&](Transaction& t) {
    const auto searched = [&](std::int64_t index, std::int64_t online) {
      VLMThread thread = add_thread(t, alice, {folder_type::inbox});
      thread.set_search_index(index);
      thread.set_search_online(online);
    };
    searched(5, 0);  // a stored thread the search found: unmarked
    searched(5, 1);  // brought in by the search alone: deleted
    searched(7, 1);  // another search's: kept
    for (std::int16_t type : {1, 2}) {
      VLMSearchSuggestion suggestion = VLMSearchSuggestion::create(t);
      suggestion.set_suggestion_type(type);
    }
  });
  // The completion may come on another thread. get() blocks without draining the main queue, so
  // the answer must not depend on that queue.
  std::promise<std::pair<std::optional<std::int64_t>, std::optional<VLMError>>> answer;
  manager->clean_search(5, false, [&](std::optional<std::int64_t> count, const std::optional<VLMError>& error) {
    answer.set_value({count, error});
  });
  const auto [count, error] = answer.get_future().get();
  EXPECT_FALSE(error);
  EXPECT_EQ(count, 3);  // one suggestion, one thread deleted, one thread unmarked
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(t.count(VLMSearchSuggestion::request()), 1u);
    std::vector<std::pair<std::int64_t, std::int64_t>> left;
    for (const VLMThread& thread : VLMThread::fetch(t, VLMThread::request()))
      left.emplace_back(thread.search_index(), thread.search_online());
    // The fetch asks for no order, so the rows are sorted first. The thread marked (5, 0) is now
    // (0, 0), (5, 1) is gone and (7, 1) is untouched.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::pair<std::int64_t, std::int64_t>>{{0, 0}, {7, 1}}));
  });
}

}  // namespace
