/*
 * Runs operations on real queues and checks how a result reads back as its declared type and how a
 * delay finishes, cancels and holds up a chain. The delay tests share a manual clock, so their
 * seconds pass when the test advances it. Each first waits for a pending wake-up, because the
 * queue starts the operation in its own time and a clock moved too early would not count toward
 * the delay.
 */
#include "Core/Operations/VLMDelayOperation.h"
#include "Core/Operations/VLMOperation.h"
#include "Core/Operations/VLMOperationChain.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

namespace {

class CountOperation : public VLMOperation<int> {
 public:
  void execute() override { finish(42, std::nullopt); }
};

// Polls up to 5000 times, 1 ms apart, so a condition that never holds gives false after some five
// seconds instead of hanging. It is evaluated once more for the return value and must bear
// repeating.
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 5000 && !condition(); ++i) std::this_thread::sleep_for(1ms);
  return condition();
}

class DelayOperation : public ::testing::Test {
 protected:
  nova::test::LogCapture log_;
  std::shared_ptr<nova::ManualClock> clock_ = std::make_shared<nova::ManualClock>();
  // Initialised from clock_, so it must stay declared after it.
  nova::ScopedClock use_{clock_};
  nova::OperationQueue queue_{"delay", 1};
};

}  // namespace

TEST(TypedOperation, ReadsItsResultAsItsType) {
  auto op = std::make_shared<CountOperation>();
  static_assert(std::is_same_v<CountOperation::result_type, int>);
  EXPECT_FALSE(op->typed_result());
  nova::OperationQueue queue;
  queue.add_operation(op);
  op->wait_until_finished();
  EXPECT_EQ(op->typed_result(), 42);

  auto other = std::make_shared<VLMOperation<std::string>>();
  other->finish(7, std::nullopt);  // a result of another type reads as nothing
  EXPECT_FALSE(other->typed_result());
}

TEST_F(DelayOperation, FinishesWithNothingWhenItsSecondsHavePassed) {
  auto op = std::make_shared<VLMDelayOperation>();
  EXPECT_EQ(op->seconds.load(), 5);
  queue_.add_operation(op);
  ASSERT_TRUE(eventually([&] { return clock_->pending_count() == 1; }));
  // The default 5 s is 5000 ms, so this stops 1 ms short.
  clock_->advance(4999ms);
  std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(op->is_finished());
  clock_->advance(1ms);
  op->wait_until_finished();
  EXPECT_FALSE(op->result().has_value());
  EXPECT_FALSE(op->error());
}

TEST_F(DelayOperation, ZeroSecondsFinishesOnTheNextTurn) {
  auto op = std::make_shared<VLMDelayOperation>();
  op->seconds = 0;
  queue_.add_operation(op);
  // Even a zero delay goes through the clock: it finishes when due work runs, with no time added.
  ASSERT_TRUE(eventually([&] { return clock_->pending_count() == 1; }));
  clock_->run_due();
  op->wait_until_finished();
}

TEST_F(DelayOperation, CancelledWhileWaitingFinishesAtOnceAndTheWakeupIsSilent) {
  auto op = std::make_shared<VLMDelayOperation>();
  queue_.add_operation(op);
  ASSERT_TRUE(eventually([&] { return clock_->pending_count() == 1; }));
  std::weak_ptr<VLMDelayOperation> weak = op;
  op->cancel();
  EXPECT_TRUE(op->is_finished());
  op.reset();
  EXPECT_FALSE(weak.expired());  // the wake-up still holds it
  clock_->advance(5s);
  ASSERT_TRUE(eventually([&] { return weak.expired(); }));
  EXPECT_THAT(log_.text(), Not(HasSubstr("already finished")));
}

TEST_F(DelayOperation, PausesAChain) {
  auto before = std::make_shared<VLMBaseOperation>();
  before->set_execute_block([](VLMBaseOperation& self) { self.finish(1, std::nullopt); });
  auto pause = std::make_shared<VLMDelayOperation>();
  pause->seconds = 2;
  auto after = std::make_shared<VLMBaseOperation>();
  std::atomic<bool> after_ran{false};
  after->set_execute_block([&](VLMBaseOperation& self) {
    after_ran = true;
    self.finish(VLMValue(), std::nullopt);
  });
  add_chain(queue_, {before, pause, after});
  // A pending wake-up shows that the chain has got past the first operation and now waits in the
  // pause.
  ASSERT_TRUE(eventually([&] { return clock_->pending_count() == 1; }));
  EXPECT_FALSE(after_ran.load());
  clock_->advance(2s);
  after->wait_until_finished();
  EXPECT_TRUE(after_ran.load());
}
