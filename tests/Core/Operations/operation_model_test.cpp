/*
 * Follows one operation through its life: from ready to executing to finished, with what its
 * blocks, errors, cancels and late finishes do to its result, its links and the log. Tests either
 * pass an operation to run, which queues it and waits for the finished state, or hold a
 * PendingOperation open and act on it while it executes. Others call finish or finish_operation on
 * an operation that was never queued, which is enough to check the stored values. Log lines, tags
 * and descriptions are compared as literal text, so a change of wording there has to be made here
 * too.
 */
#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Operations/OperationTestKit.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using ::testing::HasSubstr;
using ::testing::Not;
using nova::test::count_of;
using nova::test::PendingOperation;
using nova::test::ValueOperation;
using nova::test::value_op;

namespace {

// Waits for the finished state and no longer: the worker may still hold the operation for a
// moment, so tests about its release wait separately.
void run(nova::OperationQueue& queue, const VLMOperationPtr& op) {
  queue.add_operation(op);
  op->wait_until_finished();
}

// Members are destroyed in reverse order, so the queue goes first and the log capture is still
// there while it does. The single slot means an operation left unfinished holds up whatever is
// queued after it.
class OperationModel : public ::testing::Test {
 protected:
  nova::test::LogCapture log_;
  nova::OperationQueue queue_{"model", 1};
};

}  // namespace

TEST_F(OperationModel, StateTextsAndTheLifeOfAnOperation) {
  EXPECT_STREQ(VLMBaseOperation::state_text(VLMBaseOperation::State::ready), "Ready");
  EXPECT_STREQ(VLMBaseOperation::state_text(VLMBaseOperation::State::executing), "Executing");
  EXPECT_STREQ(VLMBaseOperation::state_text(VLMBaseOperation::State::finished), "Finished");

  auto op = std::make_shared<PendingOperation>();
  EXPECT_EQ(op->state(), VLMBaseOperation::State::ready);
  EXPECT_TRUE(op->is_asynchronous());
  queue_.add_operation(op);
  while (!op->started) std::this_thread::yield();
  EXPECT_EQ(op->state(), VLMBaseOperation::State::executing);
  EXPECT_TRUE(op->is_executing());
  // It keeps its queue's slot until it finishes, from any thread.
  EXPECT_EQ(queue_.executing_operations().size(), 1u);
  // Joined at once, so this is simply a finish from a thread that is neither the queue's worker
  // nor the test's own.
  std::thread([&] { op->finish(7, std::nullopt); }).join();
  op->wait_until_finished();
  EXPECT_EQ(op->state(), VLMBaseOperation::State::finished);
  EXPECT_EQ(op->result().as<int>(), 7);
  EXPECT_FALSE(op->error());
}

// The base class would finish with 1, so the missing result shows that its body was bypassed. The
// operation still has to reach finished, or run would not return.
TEST_F(OperationModel, ShouldExecuteFalseFinishesWithNothing) {
  class Nothing : public ValueOperation {
   public:
    Nothing() : ValueOperation(1) {}
    bool should_execute() override { return false; }
  };
  auto op = std::make_shared<Nothing>();
  run(queue_, op);
  EXPECT_FALSE(op->ran);
  EXPECT_FALSE(op->result().has_value());
  EXPECT_FALSE(op->error());
}

TEST_F(OperationModel, ExecuteBlockRunsInsteadOfExecuteAndIsCleared) {
  auto op = value_op(1);
  VLMBaseOperation* seen = nullptr;
  op->set_execute_block([&](VLMBaseOperation& self) {
    seen = &self;
    self.finish(std::string("block"), std::nullopt);
  });
  run(queue_, op);
  // The block gets the operation itself, so it can finish it without capturing a pointer to it.
  EXPECT_EQ(seen, op.get());
  EXPECT_FALSE(op->ran);
  EXPECT_EQ(op->result().as<std::string>(), "block");
  // Dropping the block after use also lets go of what it captured.
  EXPECT_FALSE(op->has_execute_block());
}

TEST_F(OperationModel, ThrowFromTheBodyIsLoggedAndBecomesTheError) {
  auto op = std::make_shared<VLMBaseOperation>();
  // The block throws before any finish, so the operation itself must turn the exception into one;
  // otherwise run would wait forever.
  op->set_execute_block([](VLMBaseOperation&) { throw VLMError(data_error::missing_account); });
  run(queue_, op);
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(data_error::missing_account));
  EXPECT_FALSE(op->result().has_value());
  std::string text = log_.text();
  // The two nils are the result and the error as they stood when the line was written: the thrown
  // error is appended to the description before it is stored. The double space is the separator
  // plus the empty dash prefix of a depth 0 tag.
  EXPECT_THAT(text, HasSubstr("operation error  0 VLMBaseOperation nil nil isCancelled false data_error.missing_account"));
  EXPECT_THAT(text, HasSubstr("op_error  0 VLMBaseOperation " +
                              VLMError(data_error::missing_account).localized_description()));
}

TEST_F(OperationModel, OtherExceptionsBecomeForeignErrors) {
  auto op = std::make_shared<VLMBaseOperation>();
  op->set_execute_block([](VLMBaseOperation&) { throw std::runtime_error("disk full"); });
  run(queue_, op);
  ASSERT_TRUE(op->error());
  // An exception that is not a VLMError is wrapped rather than lost, and its message stays
  // readable in the text.
  EXPECT_TRUE(op->error()->is_foreign());
  EXPECT_THAT(op->error()->text(), HasSubstr("disk full"));
}

TEST_F(OperationModel, FailingInputBlockCancelsAndFinishesWithItsErrorWithoutOperationErrorLine) {
  auto op = value_op(1);
  // Unlike a throw from the body, this one also marks the operation as cancelled, and the body is
  // skipped.
  op->set_input_block([](VLMBaseOperation&) { throw VLMError(operation_error::invalid_input); });
  run(queue_, op);
  EXPECT_FALSE(op->ran);
  EXPECT_TRUE(op->is_cancelled());
  ASSERT_TRUE(op->error());
  EXPECT_TRUE(op->error()->is(operation_error::invalid_input));
  std::string text = log_.text();
  // A throw from the body writes two lines, "operation error" and "op_error"; a failing input
  // block writes just the second.
  EXPECT_THAT(text, Not(HasSubstr("operation error ")));
  EXPECT_THAT(text, HasSubstr("op_error  0 nova::test::ValueOperation"));
}

TEST_F(OperationModel, InputBlockRunsFirstAndIsCleared) {
  auto op = std::make_shared<VLMBaseOperation>();
  std::vector<std::string> order;
  // Returning normally does not finish the operation; it lets the execute block go ahead.
  op->set_input_block([&](VLMBaseOperation&) { order.push_back("input"); });
  op->set_execute_block([&](VLMBaseOperation& self) {
    order.push_back("execute");
    self.finish(VLMValue(), std::nullopt);
  });
  run(queue_, op);
  EXPECT_EQ(order, (std::vector<std::string>{"input", "execute"}));
  EXPECT_FALSE(op->has_input_block());
}

TEST_F(OperationModel, LogErrorFalseWritesNoOpErrorLine) {
  auto op = value_op(VLMValue(), VLMError(generic_error::generic_error));
  // Silences the log line alone. The error is still stored and can be read afterwards.
  op->log_error = false;
  run(queue_, op);
  EXPECT_TRUE(op->error());
  EXPECT_THAT(log_.text(), Not(HasSubstr("op_error")));
}

TEST_F(OperationModel, FirstErrorWinsAndEveryAcceptedFinishStoresTheResult) {
  auto op = std::make_shared<VLMBaseOperation>();
  op->finish_operation(1, VLMError(data_error::missing_folder), false);  // no state change
  op->finish_operation(2, VLMError(data_error::missing_thread), true);
  // The result is overwritten and the error is not: 1 becomes 2, while missing_folder stays when
  // missing_thread arrives. The true in the second call is what moves the state to finished.
  EXPECT_EQ(op->result().as<int>(), 2);
  EXPECT_TRUE(op->error()->is(data_error::missing_folder));
  EXPECT_TRUE(op->is_finished());
}

TEST_F(OperationModel, ExtraFinishWarnsOncePerCallButNotForACancelledOperation) {
  auto op = std::make_shared<VLMBaseOperation>();
  op->set_execute_block([](VLMBaseOperation& self) { self.finish(1, std::nullopt); });
  run(queue_, op);
  // The operation is already finished, so both calls are refused as a whole, the error of the
  // second included.
  op->finish(2, std::nullopt);
  op->finish(3, VLMError(data_error::missing_data));
  EXPECT_EQ(op->result().as<int>(), 1);  // the extra calls change nothing
  EXPECT_FALSE(op->error());
  // Both warnings show the result as 1 because the refused values 2 and 3 were not stored.
  EXPECT_EQ(count_of(log_.text(), "operation already finished  0 VLMBaseOperation 1 nil isCancelled false"), 2u);

  auto cancelled = std::make_shared<PendingOperation>();
  queue_.add_operation(cancelled);
  while (!cancelled->started) std::this_thread::yield();
  cancelled->cancel();
  // A body may well report its result after a cancel has already finished the operation, so this
  // case stays silent.
  cancelled->finish(1, std::nullopt);
  cancelled->finish(1, std::nullopt);
  // Still the two warnings from the first half, as both halves write to the same capture.
  EXPECT_EQ(count_of(log_.text(), "operation already finished"), 2u);
}

// The flag is turned on while finishing, and only if there is a result. An absent one leaves it
// off, so a chain of sources goes on to the next.
TEST_F(OperationModel, InterruptChainOnResultIsSetOnlyByAPresentResult) {
  auto with_result = value_op(1);
  with_result->interrupt_chain_on_result = true;
  auto without = value_op(VLMValue());
  without->interrupt_chain_on_result = true;
  run(queue_, with_result);
  run(queue_, without);
  EXPECT_TRUE(with_result->interrupt_chain);
  EXPECT_FALSE(without->interrupt_chain);
}

TEST_F(OperationModel, TagCountsAncestorsAndDescriptionShowsResultErrorAndCancel) {
  auto top = std::make_shared<VLMBaseOperation>();
  auto child = std::make_shared<VLMBaseOperation>();
  auto grandchild = std::make_shared<ValueOperation>();
  // Sets the link both ways: the child list of the parent and the parent of the child.
  top->add_children({child});
  child->add_children({grandchild});
  // A tag is one dash per ancestor, a space, the depth and the class name. With no ancestor it
  // therefore starts with a space, and two ancestors give "-- 2".
  EXPECT_EQ(top->tag(), " 0 VLMBaseOperation");
  EXPECT_EQ(child->tag(), "- 1 VLMBaseOperation");
  EXPECT_EQ(grandchild->tag(), "-- 2 nova::test::ValueOperation");
  EXPECT_EQ(top->children_ops().size(), 1u);
  EXPECT_EQ(grandchild->parent(), child);

  // After the tag come the result, the error and the cancel flag, with nil for whatever is absent.
  EXPECT_EQ(top->description(), " 0 VLMBaseOperation nil nil isCancelled false");
  auto done = std::make_shared<VLMBaseOperation>();
  // One finish may carry a result and an error together, and the description then shows both.
  done->finish(VLMValueList{1, std::string("x")}, VLMError(path_error::invalid_path));
  EXPECT_EQ(done->description(), " 0 VLMBaseOperation [1, x] path_error.invalid_path isCancelled false");
}

TEST_F(OperationModel, DescriptionNeverShowsCredentials) {
  auto op = std::make_shared<VLMBaseOperation>();
  // A text result is normally printed as it is, so the description has to filter out the token.
  op->finish(std::string("Authorization: Bearer ya29.secretvalue123"), std::nullopt);
  EXPECT_THAT(op->description(), Not(HasSubstr("ya29.secretvalue123")));

  // A type the value class has no text form for: the description must fall back to the type's name
  // and print none of its fields.
  struct Credentials {
    std::string refresh_token = "1//refresh-secret";
  };
  auto holder = std::make_shared<VLMBaseOperation>();
  holder->finish(Credentials{}, std::nullopt);
  EXPECT_THAT(holder->description(), Not(HasSubstr("refresh-secret")));
  EXPECT_THAT(holder->description(), HasSubstr("<"));  // only the type's name
}

TEST_F(OperationModel, FinishingClearsChildrenAndParent) {
  auto parent = std::make_shared<PendingOperation>();
  auto child = value_op(1);
  parent->add_children({child});
  child->finish(1, std::nullopt);
  EXPECT_EQ(child->parent(), nullptr);
  // The child cleared its own link to the parent but stays in the parent's list, where its result
  // can still be collected. The list is emptied by the parent's own finish below.
  EXPECT_EQ(parent->children_ops().size(), 1u);
  parent->finish(VLMValue(), std::nullopt);
  EXPECT_TRUE(parent->children_ops().empty());
}

TEST_F(OperationModel, ErrorReachesEveryAncestorWhileTheChildKeepsItsFirstError) {
  auto top = std::make_shared<VLMBaseOperation>();
  auto parent = std::make_shared<VLMBaseOperation>();
  auto child = std::make_shared<VLMBaseOperation>();
  top->add_children({parent});
  parent->add_children({child});
  // Each of the three gets an error of its own first, without being finished, so the test can tell
  // who keeps an error and who takes a new one.
  top->finish_operation(VLMValue(), VLMError(data_error::missing_account), false);
  parent->finish_operation(VLMValue(), VLMError(data_error::missing_folder), false);
  child->finish_operation(VLMValue(), VLMError(gmail_error::no_query), false);  // the child's first error

  // Parent links are cleared by a finish; put them back for the propagating finish.
  top->add_children({parent});
  parent->add_children({child});
  // The child already holds no_query and keeps it, yet the error given here is the one that
  // travels up. It replaces missing_folder in the parent and missing_account in top.
  child->finish(VLMValue(), VLMError(gmail_error::missing_service));

  EXPECT_TRUE(child->error()->is(gmail_error::no_query));
  // The flag marks errors that came from below, and the child's own did not.
  EXPECT_FALSE(child->propagated_error);
  for (const auto& ancestor : {parent, top}) {
    EXPECT_TRUE(ancestor->error()->is(gmail_error::missing_service));
    EXPECT_TRUE(ancestor->propagated_error);
  }
}

TEST_F(OperationModel, NoPropagationWhenTheFailingOperationSaysSo) {
  auto parent = std::make_shared<VLMBaseOperation>();
  auto child = std::make_shared<VLMBaseOperation>();
  parent->add_children({child});
  // Read from the failing operation, not from its parent, and it has to be set before the finish
  // that would propagate.
  child->propagate_error_to_parent = false;
  child->finish(VLMValue(), VLMError(gmail_error::no_query));
  EXPECT_FALSE(parent->error());
  EXPECT_FALSE(parent->propagated_error);
}

TEST_F(OperationModel, EnsureExecutionIgnoresCancel) {
  auto op = value_op(5);
  op->ensure_execution = true;
  // The cancel is dropped completely: no mark is left behind, so the operation later runs as if
  // nothing had happened.
  op->cancel();
  EXPECT_FALSE(op->is_cancelled());
  run(queue_, op);
  EXPECT_TRUE(op->ran);
  EXPECT_EQ(op->result().as<int>(), 5);
}

TEST_F(OperationModel, CancellingAQueuedOperationRunsItsBlocksAtOnceOnTheCancellingThread) {
  nova::OperationQueue suspended("held", 1);
  // A suspended queue starts nothing, so the cancel is sure to meet the operation while it waits.
  suspended.set_suspended(true);
  auto op = value_op(1);
  std::vector<std::string> order;
  std::thread::id complete_thread;
  std::thread::id end_thread;
  op->set_complete_block([&](VLMBaseOperation&) {
    order.push_back("complete");
    complete_thread = std::this_thread::get_id();
  });
  op->set_end_block([&](VLMBaseOperation&) {
    order.push_back("end");
    end_thread = std::this_thread::get_id();
  });
  suspended.add_operation(op);
  // The thread ids are compared right after the cancel, before the join, so both blocks must have
  // run inside that call.
  std::thread canceller([&] {
    op->cancel();
    EXPECT_EQ(complete_thread, std::this_thread::get_id());
    EXPECT_EQ(end_thread, std::this_thread::get_id());
  });
  canceller.join();
  EXPECT_EQ(order, (std::vector<std::string>{"complete", "end"}));
  // It keeps its state until the queue starts it; then main's finish reaches Finished.
  EXPECT_EQ(op->state(), VLMBaseOperation::State::ready);
  EXPECT_TRUE(op->is_cancelled());
  // Needed for the operation to end at all: it reaches finished when the queue starts it, and a
  // queue left suspended would make the wait below hang.
  suspended.set_suspended(false);
  op->wait_until_finished();
  EXPECT_EQ(op->state(), VLMBaseOperation::State::finished);
  EXPECT_FALSE(op->ran);
  // The finish that comes with the start must not run the blocks again, nor count as an extra
  // finish in the log.
  EXPECT_EQ(order.size(), 2u);  // each block ran once
  EXPECT_THAT(log_.text(), Not(HasSubstr("already finished")));
}

TEST_F(OperationModel, CancellingAnExecutingOperationFinishesItAtOnce) {
  auto op = std::make_shared<PendingOperation>();
  queue_.add_operation(op);
  while (!op->started) std::this_thread::yield();
  // The body has returned without finishing, so this cancel is the one thing that can end the
  // operation. The checks follow without a wait because it does so before returning.
  op->cancel();
  EXPECT_TRUE(op->is_finished());
  EXPECT_TRUE(op->is_cancelled());
  EXPECT_FALSE(op->result().has_value());
}

TEST_F(OperationModel, CancelWarningsForFinishedAndNotReadyOperations) {
  auto finished = std::make_shared<VLMBaseOperation>();
  finished->finish(1, std::nullopt);
  finished->cancel();
  // A cancel that comes too late is refused, so the flag stays false and the result stands.
  EXPECT_FALSE(finished->is_cancelled());
  EXPECT_THAT(log_.text(), HasSubstr("cannot cancel op isFinished  0 VLMBaseOperation"));

  // An operation whose readiness stays false even when cancelled.
  class NeverReady : public VLMBaseOperation {
   public:
    bool is_ready() const override { return false; }
  };
  auto op = std::make_shared<NeverReady>();
  bool ended = false;
  op->set_end_block([&](VLMBaseOperation&) { ended = true; });
  op->cancel_operation(true);
  EXPECT_TRUE(op->is_cancelled());
  // The mark is set, but the end block is not run for an operation that is neither ready nor
  // executing.
  EXPECT_FALSE(ended);
  EXPECT_THAT(log_.text(), HasSubstr("cannot cancel op not ready  0 "));
}

TEST_F(OperationModel, CancelAlsoCancelsTheSubQueueFromTheLastToTheFirst) {
  auto parent = std::make_shared<PendingOperation>();
  // Keeps all three children waiting, so the cancel finds the whole queue in place.
  parent->sub_queue().set_suspended(true);
  std::vector<int> cancelled;
  std::vector<VLMOperationPtr> children;
  for (int i = 0; i < 3; ++i) {
    auto child = value_op(i);
    // For a waiting operation the complete block runs inside the cancel itself, so the vector
    // records the order in which the children were reached.
    child->set_complete_block([&cancelled, i](VLMBaseOperation&) { cancelled.push_back(i); });
    children.push_back(child);
  }
  parent->sub_queue().add_operations(children);
  queue_.add_operation(parent);
  while (!parent->started) std::this_thread::yield();
  parent->cancel();
  // Going backwards matters for chains: cancelling a running child finishes it, which would
  // release the next one, and by then that one is already cancelled.
  EXPECT_EQ(cancelled, (std::vector<int>{2, 1, 0}));
  EXPECT_TRUE(parent->is_finished());
  // Cancelled children still have to be started by their queue to reach finished, so it is resumed
  // before the wait.
  parent->sub_queue().set_suspended(false);
  parent->sub_queue().wait_until_all_operations_are_finished();
}

TEST_F(OperationModel, FinishedChainsAreReleased) {
  // Parent and child links, the chain's completion and the blocks must leave no cycle behind.
  std::vector<std::weak_ptr<VLMBaseOperation>> weak;
  {
    auto first = value_op(1);
    auto second = value_op(2);
    auto parent = std::make_shared<VLMBaseOperation>();
    for (const auto& op : {first, second}) {
      // Blocks are set on every operation so that their release is covered as well.
      op->set_complete_block([](VLMBaseOperation&) {});
      op->set_end_block([](VLMBaseOperation&) {});
    }
    // Two children are still listed here, so the complete block runs before the finish clears the
    // links.
    parent->set_complete_block([](VLMBaseOperation& self) { EXPECT_EQ(self.children_ops().size(), 2u); });
    // Holds both children strongly; they could not be released before the parent if this block
    // were kept after its run.
    parent->set_execute_block([first, second](VLMBaseOperation& self) {
      self.run_children({first, second}, VLMBaseOperation::chain_mode::op_map);
    });
    weak = {first, second, parent};
    run(queue_, parent);
    EXPECT_EQ(parent->result().text(), "[1, 2]");
  }
  for (const auto& w : weak) {
    // The worker may hold an operation a little longer than the test does. 10000 sleeps of 100
    // microseconds allow at least one second for each before the check fails.
    for (int i = 0; i < 10000 && !w.expired(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(100));
    EXPECT_TRUE(w.expired());
  }
}

TEST_F(OperationModel, PreviousOperationsFollowTheFirstDependencies) {
  auto a = value_op(1);
  auto b = value_op(2);
  auto c = value_op(3);
  auto plain = std::make_shared<nova::BlockOperation>([] {});
  b->add_dependency(a);
  c->add_dependency(b);
  a->add_dependency(plain);  // not a VLMBaseOperation: the walk stops before it
  EXPECT_EQ(c->previous_operation(), b);
  // Nearest first: from c the walk reaches b, then a, and ends there.
  EXPECT_EQ(c->previous_operations(), (VLMOperationList{b, a}));
  EXPECT_EQ(a->previous_operation(), nullptr);
}

TEST_F(OperationModel, DeinitLineWhenAskedFor) {
  std::weak_ptr<VLMBaseOperation> weak;
  {
    auto op = std::make_shared<ValueOperation>(1);
    // The line is written on request, so the flag has to be set before the last owner lets go.
    op->enable_op_log = true;
    weak = op;
    run(queue_, op);
  }
  // The worker that finished it may hold it a moment longer, and its last owner writes the line
  // while letting it go: after the handle has expired, so the wait is for the line itself.
  const std::string line = "deinit  0 nova::test::ValueOperation";
  // The limit just ends the wait if the line does not come; normally the loop stops at the first
  // reading of the log that contains it.
  const auto hang = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string text = log_.text();
  while (text.find(line) == std::string::npos && std::chrono::steady_clock::now() < hang) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    text = log_.text();
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_THAT(text, HasSubstr(line));
}
