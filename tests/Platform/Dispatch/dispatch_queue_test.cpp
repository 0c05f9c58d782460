#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/WorkerThreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Waits (with a generous limit) until `count` reaches `target`.
bool wait_for_count(std::atomic<int>& count, int target) {
  for (int i = 0; i < 10000 && count.load() < target; ++i) std::this_thread::sleep_for(1ms);
  return count.load() >= target;
}

}  // namespace

TEST(SerialQueue, RunsItemsOneAtATimeInOrder) {
  auto queue = nova::DispatchQueue::serial("test.serial");
  std::vector<int> order;  // touched only on the queue
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < 500; ++i) {
    queue->async([&, i] {
      if (inside.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      inside.fetch_sub(1);
    });
  }
  queue->sync([] {});
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(SerialQueue, SyncFromInsideTheQueueRunsAtOnce) {
  auto queue = nova::DispatchQueue::serial("test.reentrant");
  bool inner = false;
  queue->sync([&] {
    EXPECT_TRUE(queue->is_current());
    EXPECT_EQ(nova::DispatchQueue::current_label(), "test.reentrant");
    queue->sync([&] { inner = true; });
  });
  EXPECT_TRUE(inner);
  EXPECT_FALSE(queue->is_current());
}

TEST(ConcurrentQueue, RunsItemsAtTheSameTime) {
  auto queue = nova::DispatchQueue::concurrent("test.concurrent");
  // Each item waits for all the others: this finishes only when they run in parallel.
  constexpr int items = 8;
  std::latch all_in(items);
  std::atomic<int> done{0};
  for (int i = 0; i < items; ++i) {
    queue->async([&] {
      all_in.arrive_and_wait();
      done.fetch_add(1);
    });
  }
  EXPECT_TRUE(wait_for_count(done, items));
}

TEST(GlobalQueues, AreSharedPerQualityAndBlockingItemsDoNotStarveOthers) {
  auto normal = nova::DispatchQueue::global();
  EXPECT_EQ(normal, nova::DispatchQueue::global(nova::QualityOfService::normal));
  EXPECT_EQ(normal, nova::DispatchQueue::global(nova::QualityOfService::unspecified));
  EXPECT_NE(normal, nova::DispatchQueue::global(nova::QualityOfService::background));
  EXPECT_EQ(normal->kind(), nova::DispatchQueue::Kind::concurrent);

  // Many items that block until a later item runs: the pool adds workers instead of stalling.
  constexpr int blocked = 40;
  std::latch release(1);
  std::atomic<int> done{0};
  for (int i = 0; i < blocked; ++i) {
    normal->async([&] {
      release.wait();
      done.fetch_add(1);
    });
  }
  normal->async([&] { release.count_down(); });
  EXPECT_TRUE(wait_for_count(done, blocked));
}

TEST(DispatchAfter, RunsWhenTheClockReachesTheDelay) {
  auto clock = std::make_shared<nova::ManualClock>();
  auto queue = nova::DispatchQueue::serial("test.after");
  std::atomic<int> ran{0};
  queue->after(5s, [&] { ran.fetch_add(1); }, clock);
  auto withdrawn = queue->after(5s, [&] { ran.fetch_add(100); }, clock);
  EXPECT_TRUE(withdrawn->cancel());

  clock->advance(4999ms);
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 0);
  clock->advance(1ms);
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 1);
}

TEST(DispatchAfter, UsesTheCurrentClockByDefault) {
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use(clock);
  auto queue = nova::DispatchQueue::serial("test.after.current");
  std::atomic<bool> ran{false};
  auto handle = queue->after(1s, [&] { ran = true; });
  clock->advance(1s);
  queue->sync([] {});
  EXPECT_TRUE(ran.load());
  EXPECT_FALSE(handle->cancel());  // already handed to the queue
}

TEST(MainQueue, RunsItemsInOrderOnTheMainThreadWhenTheContextRuns) {
  ASSERT_TRUE(nova::is_main_thread());
  auto main = nova::DispatchQueue::main();
  EXPECT_EQ(main, nova::DispatchQueue::main());
  EXPECT_TRUE(main->is_current());

  std::vector<int> order;
  std::atomic<bool> off_main{false};
  std::thread poster([&] {
    EXPECT_FALSE(nova::is_main_thread());
    EXPECT_FALSE(main->is_current());
    for (int i = 0; i < 3; ++i) {
      main->async([&, i] {
        if (!nova::is_main_thread()) off_main = true;
        order.push_back(i);
      });
    }
  });
  poster.join();
  EXPECT_TRUE(order.empty());  // nothing runs until the main context does
  EXPECT_EQ(nova::drain_main_queue(), 3u);
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(off_main.load());
}

TEST(MainQueue, SyncFromAnotherThreadWaitsForTheMainContext) {
  auto main = nova::DispatchQueue::main();
  std::atomic<bool> returned{false};
  bool ran_on_main = false;
  std::thread worker([&] {
    main->sync([&] { ran_on_main = nova::is_main_thread(); });
    returned = true;
  });
  EXPECT_TRUE(nova::run_main_until([&] { return returned.load(); }));
  worker.join();
  EXPECT_TRUE(ran_on_main);

  bool inline_ran = false;
  main->sync([&] { inline_ran = true; });  // on the main thread: at once
  EXPECT_TRUE(inline_ran);
}

TEST(MainQueue, RunMainUntilGivesUpAfterItsTimeout) {
  EXPECT_FALSE(nova::run_main_until([] { return false; }, 20ms));
}

namespace nova {
namespace {

// The process's end stops the worker threads and then still serves the main queue, whose items
// may sync on a worker queue: such a sync must come back, not wait for an item no worker runs.
// Stopping the workers is for good, so it happens in a child process.
void sync_after_the_workers_stopped() {
  auto busy = DispatchQueue::serial("busy at the end");
  std::latch started(1);
  std::atomic<bool> release{false};
  busy->async([&] {
    started.count_down();
    while (!release.load()) std::this_thread::yield();
  });
  started.wait();
  worker_threads::stop();

  bool ran = false;
  busy->sync([&] { ran = true; });  // behind the item its worker still runs
  DispatchQueue::concurrent("after the end")->sync([&] { ran = true; });
  DispatchQueue::global()->sync([&] { ran = true; });
  release = true;
  while (!worker_threads::join_ended()) std::this_thread::yield();
  if (ran) {
    std::fputs("an item given up ran after all\n", stderr);
    std::exit(1);
  }
  std::exit(0);
}

TEST(DispatchQueueEnd, ASyncAfterTheWorkersStoppedReturnsWithoutItsItem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(sync_after_the_workers_stopped(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nova
