/*
 * Runs operation queues with two kinds of work: block operations, many of which write their name
 * to a Journal, and HeldOperation, which stays executing until the test calls finish_now. A test
 * suspends its queue to settle the contents before anything runs, or holds an operation to occupy
 * a slot or keep a dependency unmet. Queues with worker threads are then waited for, while the
 * main queue test has to run the main context itself.
 */
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Records the order in which operations ran.
struct Journal {
  std::mutex mutex;
  std::vector<std::string> entries;
  void add(const std::string& entry) {
    std::lock_guard lock(mutex);
    entries.push_back(entry);
  }
  // Returns a copy made under the lock, so the caller can compare it while operations on other
  // threads go on adding entries.
  std::vector<std::string> get() {
    std::lock_guard lock(mutex);
    return entries;
  }
};

std::shared_ptr<nova::Operation> recording(Journal& journal, std::string name,
                                           nova::QueuePriority priority = nova::QueuePriority::normal) {
  // The name is copied into the block but the journal is held by reference, so the journal has to
  // outlive the run of the operation.
  auto op = std::make_shared<nova::BlockOperation>([&journal, name] { journal.add(name); });
  op->set_name(name);
  op->set_queue_priority(priority);
  return op;
}

// An asynchronous operation that stays executing until finish_now() is called.
class HeldOperation : public nova::Operation {
 public:
  // Returns with the operation still executing, which is what keeps its slot taken. started_ is
  // set last, so a test that sees started() also finds is_executing() true, and it stays set after
  // the finish.
  void start() override {
    will_change_value("isExecuting");
    executing_ = true;
    did_change_value("isExecuting");
    started_ = true;
  }
  // Both flags change before either did_change_value call. Whoever reacts to the first notice
  // therefore finds the operation finished and no longer executing, never a half-changed state.
  void finish_now() {
    will_change_value("isFinished");
    will_change_value("isExecuting");
    executing_ = false;
    finished_ = true;
    did_change_value("isExecuting");
    did_change_value("isFinished");
  }
  bool is_executing() const override { return executing_; }
  bool is_finished() const override { return finished_; }
  // Tells the queue that a return from start() does not mean the work is done; the end is
  // announced by finish_now().
  bool is_asynchronous() const override { return true; }
  bool started() const { return started_; }

 private:
  // These are atomic because start() may run on a queue's thread while the test thread reads the
  // flags.
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> started_{false};
};

bool eventually(const std::function<bool()>& condition) {
  // Gives up after 5000 sleeps of at least 1 ms. The condition is evaluated once more at the end,
  // so it must tolerate repeated calls.
  for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
  return condition();
}

}  // namespace

TEST(OperationQueue, SerialQueueRunsInOrderAddedAndHigherPriorityFirst) {
  nova::OperationQueue queue("test", 1);
  // Without the suspension "a" could start before "urgent" was queued, and the order would depend
  // on timing.
  queue.set_suspended(true);
  Journal journal;
  queue.add_operation(recording(journal, "a"));
  queue.add_operation(recording(journal, "b", nova::QueuePriority::low));
  queue.add_operation(recording(journal, "c"));
  queue.add_operation(recording(journal, "urgent", nova::QueuePriority::very_high));
  queue.add_operation(recording(journal, "d", nova::QueuePriority::high));
  EXPECT_EQ(queue.operation_count(), 5u);
  EXPECT_TRUE(journal.get().empty());  // suspended
  queue.set_suspended(false);
  queue.wait_until_all_operations_are_finished();
  // Very high and high go first, then the two normal ones as added, "a" before "c", and the low
  // one last although it was added second.
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"urgent", "d", "a", "c", "b"}));
  EXPECT_EQ(static_cast<int>(nova::QueuePriority::very_high), 8);
}

TEST(OperationQueue, DependenciesHoldAnOperationBackUntilTheyFinish) {
  nova::OperationQueue queue;  // no limit
  Journal journal;
  auto first = std::make_shared<HeldOperation>();
  auto second = recording(journal, "second");
  second->add_dependency(first);
  EXPECT_FALSE(second->is_ready());
  // The dependent operation is listed first, so it is the dependency and not the order of adding
  // that holds it back.
  queue.add_operations({second, first});
  ASSERT_TRUE(eventually([&] { return first->started(); }));
  // Leaves time for a wrongly released operation to show up in the journal before the check that
  // it is empty.
  std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(journal.get().empty());
  first->finish_now();
  second->wait_until_finished();
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"second"}));
  queue.wait_until_all_operations_are_finished();
}

TEST(OperationQueue, CancelledOperationBecomesReadyAndIsStarted) {
  nova::OperationQueue queue;
  auto never = std::make_shared<HeldOperation>();  // not queued: never finishes
  Journal journal;
  auto waiting = recording(journal, "waiting");
  waiting->add_dependency(never);
  queue.add_operation(waiting);
  EXPECT_FALSE(waiting->is_ready());
  waiting->cancel();
  EXPECT_TRUE(waiting->is_ready());
  // Comes back only if the queue starts the cancelled operation and it finishes, since the
  // dependency itself never will.
  waiting->wait_until_finished();
  EXPECT_TRUE(waiting->is_cancelled());
  EXPECT_TRUE(journal.get().empty());  // the base operation ends a cancelled one without main()
  queue.wait_until_all_operations_are_finished();
}

TEST(OperationQueue, AsynchronousOperationKeepsItsSlotUntilItFinishes) {
  nova::OperationQueue queue("slots", 2);
  std::vector<std::shared_ptr<HeldOperation>> ops;
  for (int i = 0; i < 3; ++i) ops.push_back(std::make_shared<HeldOperation>());
  queue.add_operations(ops);
  ASSERT_TRUE(eventually([&] { return ops[0]->started() && ops[1]->started(); }));
  // With both slots taken, the pause gives the third operation a chance to start wrongly before
  // the check.
  std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(ops[2]->started());
  EXPECT_EQ(queue.executing_operations().size(), 2u);
  EXPECT_EQ(queue.operations().size(), 3u);
  // Finishing the middle one frees a slot for the third. The list then reads first, third, so it
  // follows the order of adding rather than slot positions.
  ops[1]->finish_now();
  ASSERT_TRUE(eventually([&] { return ops[2]->started(); }));
  auto executing = queue.executing_operations();
  ASSERT_EQ(executing.size(), 2u);  // in the order added
  EXPECT_EQ(executing[0], ops[0]);
  EXPECT_EQ(executing[1], ops[2]);
  ops[0]->finish_now();
  ops[2]->finish_now();
  queue.wait_until_all_operations_are_finished();
  EXPECT_EQ(queue.operation_count(), 0u);
}

TEST(OperationQueue, CancelAllGoesFromTheLastOperationToTheFirst) {
  nova::OperationQueue queue("cancel", 1);
  queue.set_suspended(true);
  Journal journal;
  class NotingCancel : public nova::BlockOperation {
   public:
    NotingCancel(Journal& journal, std::string name)
        : nova::BlockOperation([] {}), journal_(journal), name_(std::move(name)) {}
    void cancel() override {
      // The name is noted before the base class cancels, so the journal shows the order in which
      // the queue made the calls. The base call is still needed for the operation to become
      // cancelled.
      journal_.add(name_);
      nova::BlockOperation::cancel();
    }

   private:
    Journal& journal_;
    std::string name_;
  };
  for (const char* name : {"1", "2", "3"}) queue.add_operation(std::make_shared<NotingCancel>(journal, name));
  queue.cancel_all_operations();
  EXPECT_EQ(journal.get(), (std::vector<std::string>{"3", "2", "1"}));
  // Cancelled operations still have to be started to finish, and a suspended queue starts none, so
  // the wait below needs the queue resumed.
  queue.set_suspended(false);
  queue.wait_until_all_operations_are_finished();
}

TEST(OperationQueue, AnOperationIsQueuedOnceOnly) {
  nova::OperationQueue queue;
  nova::OperationQueue other;
  // Keeps the operation pending while the duplicate additions are tried.
  queue.set_suspended(true);
  auto op = std::make_shared<nova::BlockOperation>([] {});
  queue.add_operation(op);
  EXPECT_THROW(queue.add_operation(op), std::invalid_argument);
  EXPECT_THROW(other.add_operation(op), std::invalid_argument);
  EXPECT_THROW(other.add_operation(nullptr), std::invalid_argument);
  // A list with a bad entry leaves the good ones unqueued.
  auto fresh = std::make_shared<nova::BlockOperation>([] {});
  // The good entry comes first on purpose: a queue that added entries one by one would have taken
  // `fresh` before meeting `op`. The later add of `fresh` succeeds, so the failed call left no
  // mark on it.
  EXPECT_THROW(other.add_operations({fresh, op}), std::invalid_argument);
  EXPECT_EQ(other.operation_count(), 0u);
  other.add_operation(fresh);
  queue.set_suspended(false);
  queue.wait_until_all_operations_are_finished();
  other.wait_until_all_operations_are_finished();
}

TEST(OperationQueue, AddOperationsCanWaitUntilTheyFinished) {
  nova::OperationQueue queue("wait", 4);
  std::atomic<int> ran{0};
  std::vector<std::shared_ptr<nova::Operation>> ops;
  for (int i = 0; i < 20; ++i) ops.push_back(std::make_shared<nova::BlockOperation>([&] { ran.fetch_add(1); }));
  // The second argument makes the call block until the whole list has finished, so the counter can
  // be read right after it.
  queue.add_operations(ops, true);
  EXPECT_EQ(ran.load(), 20);
  for (const auto& op : ops) EXPECT_TRUE(op->is_finished());
}

TEST(OperationQueue, OutlivesItsLastHandleWhileItHasWork) {
  auto held = std::make_shared<HeldOperation>();
  std::atomic<bool> after_ran{false};
  auto after = std::make_shared<nova::BlockOperation>([&] { after_ran = true; });
  after->add_dependency(held);
  {
    // This handle goes out of scope while `held` is unfinished and `after` depends on it. The
    // queue's work has to keep going without a handle for `after` to run at all.
    nova::OperationQueue queue("short-lived", 1);
    queue.add_operations({held, after});
  }
  ASSERT_TRUE(eventually([&] { return held->started(); }));
  held->finish_now();
  after->wait_until_finished();
  EXPECT_TRUE(after_ran.load());
}

TEST(MainOperationQueue, RunsItsOperationsOnTheMainThreadOneAtATime) {
  nova::OperationQueue main = nova::OperationQueue::main();
  EXPECT_TRUE(main.is_main());
  EXPECT_EQ(main, nova::OperationQueue::main());
  EXPECT_EQ(main.max_concurrent_operation_count(), 1);
  auto held = std::make_shared<HeldOperation>();
  bool later_on_main = false;
  std::atomic<bool> later_ran{false};
  main.add_operation(held);
  main.add_block([&] {
    later_on_main = nova::is_main_thread();
    later_ran = true;
  });
  // Operations of the main queue run only while this thread serves the main context, so a sleeping
  // poll such as eventually() would never see the start.
  ASSERT_TRUE(nova::run_main_until([&] { return held->started(); }));
  // Serves whatever is waiting, giving the block every chance to run while `held` still has the
  // single slot.
  nova::drain_main_queue();
  EXPECT_FALSE(later_ran.load());  // the first one holds the only slot
  EXPECT_EQ(main.executing_operations().size(), 1u);
  held->finish_now();
  ASSERT_TRUE(nova::run_main_until([&] { return later_ran.load(); }));
  EXPECT_TRUE(later_on_main);
}
