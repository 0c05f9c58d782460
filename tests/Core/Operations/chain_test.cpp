/*
 * Runs lists of child operations as a chain under a parent and checks which children run, what the
 * parent ends with, and on which thread the completion is called. The usual path is value_op
 * children, wrapped by parent_running into a parent whose body starts the chain, then run_parent,
 * which drives that parent on a one-slot queue and returns once it is finished. Results and errors
 * can be read from then on, because the parent finishes after its chain has ended. Where a chain
 * has to be caught midway, a PendingOperation holds it open until the test finishes or cancels it.
 * Warnings are checked through the log captured by the fixture.
 */
#include "Core/Operations/OperationTestKit.h"
#include "Core/Operations/VLMOperationChain.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using ::testing::HasSubstr;
using Mode = VLMBaseOperation::chain_mode;
using nova::test::DerivedValueOperation;
using nova::test::PendingOperation;
using nova::test::ValueOperation;
using nova::test::value_op;

namespace {

// A parent whose body runs the given children as a chain collected by `mode`.
VLMOperationPtr parent_running(VLMOperationList children, Mode mode, const std::type_info* op_class = nullptr) {
  // The block owns the children by value, so they stay alive until the parent has run. It does not
  // call finish itself: run_children finishes the parent when the chain has ended, and without
  // that run_parent would wait forever.
  auto parent = std::make_shared<VLMBaseOperation>();
  parent->set_execute_block([children = std::move(children), mode, op_class](VLMBaseOperation& self) {
    self.run_children(children, mode, op_class);
  });
  return parent;
}

// Returns the pointer it was given so calls can be nested around parent_running. The wait has to
// come before the local queue goes out of scope.
VLMOperationPtr run_parent(const VLMOperationPtr& parent) {
  nova::OperationQueue queue("chain-test", 1);
  queue.add_operation(parent);
  parent->wait_until_finished();
  return parent;
}

// The order of the tests matters: an operation that is both cancelled and failed reads as
// "cancelled". "ran" is what is left over, meaning neither cancelled nor failed; it does not look
// at the ran flag.
std::vector<std::string> states(const VLMOperationList& ops) {
  std::vector<std::string> out;
  for (const auto& op : ops) {
    out.push_back(op->is_cancelled() ? "cancelled" : op->error() ? "failed" : "ran");
  }
  return out;
}

// GoogleTest builds a new fixture object for each test, so the capture is created afresh for each
// one.
class Chains : public ::testing::Test {
 protected:
  nova::test::LogCapture log_;
};

// One row of the mode table; name is printed with a failed expectation to tell the rows apart.
struct ModeCase {
  const char* name;
  std::vector<VLMValue> results;  // one child per entry; absent = a child without result
  Mode mode;
  const char* expected;  // text form of the parent's result
};

// An absent value makes a child that succeeds without a result, which is not the same as a failed
// child. An empty vector gives an empty list and so takes the empty chain path.
VLMOperationList children_with(const std::vector<VLMValue>& results) {
  VLMOperationList children;
  for (const auto& r : results) children.push_back(value_op(r));
  return children;
}

}  // namespace

TEST_F(Chains, EachModeCollectsTheChildResults) {
  const VLMValue absent;
  // Both list modes drop the absent third entry. Reduce also opens one level of list: 1 stays, [2,
  // 3] becomes 2, 3 and [[4]] becomes [4], giving [1, 2, 3, [4]]. Map leaves the lists closed,
  // giving [1, [2, 3], [[4]]].
  const std::vector<VLMValue> nested{1, VLMValueList{2, 3}, absent, VLMValueList{VLMValueList{4}}};
  // The absent value at the end separates the two "last" modes: op_last_good steps back to 2,
  // while op_last returns the third child's missing result.
  const std::vector<VLMValue> trailing_absent{1, 2, absent};
  const ModeCase cases[] = {
      {"reduce flattens one level", nested, Mode::op_reduce, "[1, 2, 3, [4]]"},
      {"map keeps lists whole", nested, Mode::op_map, "[1, [2, 3], [[4]]]"},
      {"last good skips absent", trailing_absent, Mode::op_last_good, "2"},
      {"last takes the last as it is", trailing_absent, Mode::op_last, "nil"},
      {"first", trailing_absent, Mode::op_first, "1"},
      {"first absent", {absent, 2}, Mode::op_first, "nil"},
      {"none", trailing_absent, Mode::op_none, "nil"},
      {"last good of nothing", {absent, absent}, Mode::op_last_good, "nil"},
      {"map of empty chain", {}, Mode::op_map, "[]"},
      {"reduce of empty chain", {}, Mode::op_reduce, "[]"},
      {"last of empty chain", {}, Mode::op_last, "nil"},
      {"other names: all_flat", nested, Mode::all_flat, "[1, 2, 3, [4]]"},
  };
  // Parent and children are built anew for each row, because an operation finishes once and
  // ignores later results.
  for (const auto& c : cases) {
    auto parent = run_parent(parent_running(children_with(c.results), c.mode));
    EXPECT_EQ(parent->result().text(), c.expected) << c.name;
    EXPECT_FALSE(parent->error()) << c.name;
    // Finishing empties the parent's child list, so the collection has to be done before that.
    EXPECT_TRUE(parent->children_ops().empty()) << c.name;
  }
  // A null first argument is accepted and still gives a list for op_map, in line with the "[]" of
  // an empty chain.
  EXPECT_TRUE(vlm_collect_results(nullptr, Mode::op_map).is_list());
}

// The plain child comes first and holds 1, so the result 2 shows that it was passed over for the
// one whose class was asked for.
TEST_F(Chains, OpClassTakesTheFirstChildOfExactlyThatClass) {
  auto base = value_op(1);
  auto derived = std::make_shared<DerivedValueOperation>(2);
  auto parent = run_parent(parent_running({base, derived}, Mode::op_class, vlm_class<DerivedValueOperation>()));
  EXPECT_EQ(parent->result().as<int>(), 2);

  // No match is not a failure: the parent finishes with neither a result nor an error.
  auto only_derived = std::make_shared<DerivedValueOperation>(3);
  parent = run_parent(parent_running({only_derived}, Mode::op_class, vlm_class<ValueOperation>()));
  EXPECT_FALSE(parent->result().has_value());  // a subclass does not match
  EXPECT_FALSE(parent->error());
}

TEST_F(Chains, OpClassTakesTheErrorOfAFailedChildOfThatClass) {
  auto failing = value_op(VLMValue(), VLMError(gmail_error::missing_batch_result));
  // With propagation off, the error can reach the parent only through the op_class collection.
  // Left on, the test would pass even if that mode ignored errors.
  failing->propagate_error_to_parent = false;
  auto parent = run_parent(parent_running({failing}, Mode::op_class, vlm_class<ValueOperation>()));
  ASSERT_TRUE(parent->error());
  EXPECT_TRUE(parent->error()->is(gmail_error::missing_batch_result));
}

TEST_F(Chains, OpClassWithoutAClassWarnsAndFinishesWithNothing) {
  auto parent = run_parent(parent_running({value_op(1)}, Mode::op_class, nullptr));
  EXPECT_FALSE(parent->result().has_value());
  EXPECT_FALSE(parent->error());
  // Matched character for character, so the log text and this string must change together. The
  // leading " 0 " is the tag of a parent without ancestors: no dashes, depth zero.
  EXPECT_THAT(log_.text(), HasSubstr(" 0 VLMBaseOperation op_class witohut a class"));
}

// The failure of b has two effects: its error goes up to the parent, and c, which follows it, is
// cancelled before its body runs.
TEST_F(Chains, FailedChildPropagatesCancelsTheRestAndFailsTheParent) {
  auto a = value_op(1);
  auto b = value_op(VLMValue(), VLMError(data_error::missing_message));
  auto c = value_op(3);
  auto parent = run_parent(parent_running({a, b, c}, Mode::op_map));
  EXPECT_EQ(states({a, b, c}), (std::vector<std::string>{"ran", "failed", "cancelled"}));
  EXPECT_FALSE(c->ran);
  ASSERT_TRUE(parent->error());
  EXPECT_TRUE(parent->error()->is(data_error::missing_message));
  // The first child did produce 1, but a parent that holds an error finishes without collecting.
  EXPECT_FALSE(parent->result().has_value());
  // Marks an error that was received from a child, as opposed to one of the parent's own.
  EXPECT_TRUE(parent->propagated_error);
  // One dash and depth 1 mean that b still had its parent when the line was written. Finishing
  // clears that link, so the line has to be logged first.
  EXPECT_THAT(log_.text(), HasSubstr("op_error - 1 nova::test::ValueOperation"));
}

TEST_F(Chains, FailedChildWithoutPropagationLeavesTheParentItsCollection) {
  auto a = value_op(1);
  auto b = value_op(VLMValue(), VLMError(data_error::missing_message));
  b->propagate_error_to_parent = false;
  auto c = value_op(3);
  auto parent = run_parent(parent_running({a, b, c}, Mode::op_map));
  // Same states as with propagation: stopping the chain and failing the parent are controlled
  // separately.
  EXPECT_EQ(states({a, b, c}), (std::vector<std::string>{"ran", "failed", "cancelled"}));
  EXPECT_FALSE(parent->error());
  // b has no result and c was cancelled, so 1 is all there is to collect.
  EXPECT_EQ(parent->result().text(), "[1]");
}

TEST_F(Chains, EnsureExecutionRunsAfterAFailureAndTheNextSeesNoFailure) {
  auto first = value_op(VLMValue(), VLMError(data_error::missing_thread));
  auto second = value_op(2);
  second->ensure_execution = true;
  auto third = value_op(3);
  auto parent = run_parent(parent_running({first, second, third}, Mode::op_map));
  EXPECT_TRUE(second->ran);
  // A child looks at its direct predecessor. The second one succeeded, so the failure of the first
  // no longer counts here.
  EXPECT_TRUE(third->ran);
  EXPECT_FALSE(third->is_cancelled());
  // The parent got the first child's error, so it finishes with it and no result.
  EXPECT_TRUE(parent->error()->is(data_error::missing_thread));
  EXPECT_FALSE(parent->result().has_value());
}

TEST_F(Chains, FlagsDecideWhetherAChildRunsAfterItsPredecessor) {
  struct Row {
    const char* name;
    bool previous_fails;
    bool previous_interrupts;
    bool error_interrupt_chain;
    bool expect_runs;
  };
  // The last row shows the limit of error_interrupt_chain: turning it off lets a child run after a
  // failure, but not after an interrupt.
  const Row rows[] = {
      {"after a failure", true, false, true, false},
      {"after a failure, error_interrupt_chain off", true, false, false, true},
      {"after an interrupt", false, true, true, false},
      {"after an interrupt, error_interrupt_chain off", false, true, false, false},
  };
  for (const auto& row : rows) {
    auto previous = value_op(1, row.previous_fails ? std::optional<VLMError>(VLMError(data_error::missing_data))
                                                   : std::nullopt);
    // Keeps the parent out of it, so that the fate of next depends on the flags in the row alone.
    previous->propagate_error_to_parent = false;
    previous->interrupt_chain = row.previous_interrupts;
    auto next = value_op(2);
    next->error_interrupt_chain = row.error_interrupt_chain;
    run_parent(parent_running({previous, next}, Mode::op_none));
    EXPECT_EQ(next->ran.load(), row.expect_runs) << row.name;
    // A child that may not run is cancelled rather than left waiting, since the chain ends only
    // when its last child has ended.
    EXPECT_EQ(next->is_cancelled(), !row.expect_runs) << row.name;
  }
}

TEST_F(Chains, CancelledPredecessorCancelsTheNextUnlessItSaysOtherwise) {
  for (bool cancel_interrupts : {true, false}) {
    auto previous = value_op(1);
    // It still takes its place in the chain and finishes once started, which is what lets next
    // come up for its decision.
    previous->cancel();  // cancelled before it starts
    auto next = value_op(2);
    // The flag belongs to the operation that follows, not to the cancelled one.
    next->cancel_interrupt_chain = cancel_interrupts;
    run_parent(parent_running({previous, next}, Mode::op_none));
    EXPECT_EQ(next->ran.load(), !cancel_interrupts);
  }
}

TEST_F(Chains, InterruptChainOnResultEndsTheChainAtTheFirstSuccess) {
  VLMOperationList sources;
  // The first source succeeds with no result, so the chain goes on. The second has one and
  // interrupts, so "late" is cancelled and op_last_good finds "hit".
  for (VLMValue v : {VLMValue(), VLMValue(std::string("hit")), VLMValue(std::string("late"))}) {
    auto op = value_op(v);
    op->interrupt_chain_on_result = true;
    sources.push_back(op);
  }
  auto parent = run_parent(parent_running(sources, Mode::op_last_good));
  EXPECT_EQ(states(sources), (std::vector<std::string>{"ran", "ran", "cancelled"}));
  EXPECT_EQ(parent->result().as<std::string>(), "hit");
}

TEST_F(Chains, AddChainRunsInOrderOnAnyQueueAndCompletesOnTheFinishingThread) {
  nova::OperationQueue wide("wide");  // no limit: the dependencies keep the order
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  std::vector<int> order;
  std::mutex order_mutex;
  VLMOperationList ops;
  for (int i = 0; i < 5; ++i) {
    auto op = std::make_shared<VLMBaseOperation>();
    op->set_execute_block([&, i](VLMBaseOperation& self) {
      // fetch_add returns the count before the addition, so anything but zero means another body
      // is still inside.
      if (inside.fetch_add(1) != 0) overlapped = true;
      {
        // If the order were broken, bodies could run at the same time; the lock keeps the vector
        // valid so the test fails cleanly on its contents.
        std::lock_guard lock(order_mutex);
        order.push_back(i);
      }
      inside.fetch_sub(1);
      self.finish(i, std::nullopt);
    });
    ops.push_back(op);
  }
  // Holds the chain open so that the test picks the thread that ends it.
  auto last = std::make_shared<PendingOperation>();
  ops.push_back(last);
  bool caller_end_ran = false;
  last->set_end_block([&](VLMBaseOperation&) { caller_end_ran = true; });

  std::atomic<bool> completed{false};
  std::thread::id completion_thread;
  std::size_t completed_with = 0;
  add_chain(wide, ops, [&](const VLMOperationList& list) {
    completion_thread = std::this_thread::get_id();
    completed_with = list.size();
    // Stored last: reading true from this atomic guarantees that the two plain variables written
    // above are visible too.
    completed = true;
  });
  while (!last->started) std::this_thread::yield();
  std::thread finisher([&] {
    last->finish(VLMValue(), std::nullopt);
    EXPECT_TRUE(completed.load());  // ran inside that finish
    EXPECT_EQ(completion_thread, std::this_thread::get_id());
  });
  finisher.join();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(completed_with, ops.size());
  EXPECT_FALSE(caller_end_ran);  // replaced by the completion
  // add_chain makes every operation depend on the one before it, and previous_operation reads that
  // link back. The first has none.
  EXPECT_EQ(ops[3]->previous_operation(), ops[2]);
  EXPECT_EQ(ops[0]->previous_operation(), nullptr);
}

TEST_F(Chains, EmptyChainsCompleteAtOnceOnTheCallingThread) {
  nova::OperationQueue queue;
  bool called = false;
  // Read on the next line without a wait, so the callback must have run inside add_chain.
  add_chain(queue, {}, [&](const VLMOperationList& list) { called = list.empty(); });
  EXPECT_TRUE(called);
  add_chain(queue, {});  // no completion: nothing to do

  auto parent = std::make_shared<VLMBaseOperation>();
  // The parent was never queued, so it is run_children itself that finishes it here.
  parent->run_children({}, Mode::op_map);
  EXPECT_TRUE(parent->is_finished());
  EXPECT_EQ(parent->result().text(), "[]");

  auto continued = std::make_shared<VLMBaseOperation>();
  bool continuation_ran = false;
  continued->run_children_then({}, [&](const VLMOperationList&) { continuation_ran = true; });
  EXPECT_TRUE(continuation_ran);
  EXPECT_FALSE(continued->is_finished());  // the continuation finishes it

  auto failed = std::make_shared<VLMBaseOperation>();
  // The false stores the error but leaves the state alone, giving a parent that has failed and is
  // not finished. run_children_then must then skip the continuation and finish the parent itself,
  // or nothing would.
  failed->finish_operation(VLMValue(), VLMError(data_error::missing_data), false);
  continuation_ran = false;
  failed->run_children_then({}, [&](const VLMOperationList&) { continuation_ran = true; });
  EXPECT_FALSE(continuation_ran);
  EXPECT_TRUE(failed->is_finished());
  EXPECT_TRUE(failed->error()->is(data_error::missing_data));
}

TEST_F(Chains, ContinuationGetsTheChildrenUnlessTheParentFailed) {
  auto ok = value_op(1);
  auto parent = std::make_shared<VLMBaseOperation>();
  parent->set_execute_block([&](VLMBaseOperation& self) {
    self.run_children_then({ok}, [&self](const VLMOperationList& ops) {
      // The child's 1 plus 10 gives 11; a missing result would show up as 10.
      self.finish(ops.front()->result().as<int>().value_or(0) + 10, std::nullopt);
    });
  });
  run_parent(parent);
  EXPECT_EQ(parent->result().as<int>(), 11);

  bool continued = false;
  auto failing_parent = std::make_shared<VLMBaseOperation>();
  failing_parent->set_execute_block([&](VLMBaseOperation& self) {
    // The child's error reaches the parent, so the continuation that would have finished it is
    // skipped. The parent must then be finished with the error, or run_parent would hang.
    self.run_children_then({value_op(VLMValue(), VLMError(data_error::missing_folder))},
                           [&](const VLMOperationList&) { continued = true; });
  });
  run_parent(failing_parent);
  EXPECT_FALSE(continued);
  EXPECT_TRUE(failing_parent->error()->is(data_error::missing_folder));
}

TEST_F(Chains, CompletionsHoldTheParentWeakly) {
  bool callback_ran = false;
  bool continuation_ran = false;
  VLMBaseOperation::ChainCallback completion;
  VLMBaseOperation::ChainCallback continuation;
  std::weak_ptr<VLMBaseOperation> weak;
  {
    auto parent = std::make_shared<VLMBaseOperation>();
    weak = parent;
    completion = parent->chain_completion(Mode::op_map, nullptr, [&](const VLMOperationList&) { callback_ran = true; });
    continuation = parent->chain_continuation([&](const VLMOperationList&) { continuation_ran = true; });
  }
  // Both callbacks are still alive at this point, so a strong pointer in either of them would keep
  // the parent from expiring.
  EXPECT_TRUE(weak.expired());
  completion({});
  continuation({});
  EXPECT_TRUE(callback_ran);       // the callback still runs; nothing more happens
  EXPECT_TRUE(continuation_ran);   // a gone parent does not stop the continuation
}

TEST_F(Chains, CancellingTheParentFinishesItBeforeTheCancelReturns) {
  // Blocks the chain at its first child, so the other two are still queued when the cancel
  // arrives.
  auto running = std::make_shared<PendingOperation>();
  auto waiting = value_op(2);
  auto last = value_op(3);
  auto parent = std::make_shared<PendingOperation>();
  std::thread::id completion_thread;
  parent->set_execute_block([&](VLMBaseOperation& self) {
    self.run_children({running, waiting, last}, Mode::op_map, nullptr,
                      [&](const VLMOperationList&) { completion_thread = std::this_thread::get_id(); });
  });
  nova::OperationQueue queue("cancel-parent", 1);
  queue.add_operation(parent);
  while (!running->started) std::this_thread::yield();

  // Both checks follow the cancel directly, on the same thread and without a wait. They hold only
  // if the cancel finishes the parent and runs the completion before it returns.
  std::thread canceller([&] {
    parent->cancel();
    EXPECT_TRUE(parent->is_finished());
    EXPECT_EQ(completion_thread, std::this_thread::get_id());
  });
  canceller.join();
  EXPECT_TRUE(parent->is_cancelled());
  EXPECT_FALSE(parent->result().has_value());
  EXPECT_FALSE(parent->error());
  EXPECT_TRUE(running->is_finished());
  EXPECT_TRUE(running->is_cancelled());
  // The parent is finished before its queued children have drained, so they are waited for before
  // their flags are read.
  parent->sub_queue().wait_until_all_operations_are_finished();
  EXPECT_FALSE(waiting->ran);
  EXPECT_FALSE(last->ran);
  EXPECT_TRUE(last->is_finished());
}
