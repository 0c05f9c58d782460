// Transactions: nesting, settings inherited, completions, the implicit transaction.
#include "support/LayerRig.h"

#include "Platform/Layer/Transaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nova::layer::Rect;
using nova::layer::Transaction;

namespace {

class TransactionTest : public nova::test::LayerRig {};

// Three transactions with completions overlap here. The disabled one has nothing to wait for and
// completes first, the nested one ends at 0.25 s and the outer one at 0.5 s. A nested transaction
// reports its own end without waiting for the outer one, but the outer one waits for whatever was
// started inside it.
TEST_F(TransactionTest, AnOuterTransactionCompletesOnceAfterItsNestedOnesWhenItsLongestAnimationEnds) {
  auto a = add({0, 0, 50, 50});
  auto b = add({0, 100, 50, 50});
  auto c = add({0, 200, 50, 50});
  commit_built();
  std::vector<std::string> trace;

  Transaction::begin();
  Transaction::set_animation_duration(0.5);
  Transaction::set_completion_block([&] { trace.push_back("outer"); });
  a->set_position({200, 25});  // 0.5 s
  {
    Transaction::begin();
    Transaction::set_animation_duration(0.25);
    Transaction::set_completion_block([&] { trace.push_back("nested"); });
    b->set_opacity(0);  // 0.25 s
    Transaction::commit();
  }
  {
    Transaction::begin();
    Transaction::set_disable_actions(true);
    Transaction::set_completion_block([&] { trace.push_back("disabled"); });
    b->set_position({300, 125});  // lands at once
    Transaction::begin();         // inherits the disabled flag
    c->set_opacity(0.5);
    // This closes the inner transaction; the next commit closes the one that disabled actions.
    // Each begin needs its own commit.
    Transaction::commit();
    Transaction::commit();
  }
  {
    Transaction::begin();  // inherits 0.5 s
    c->set_position({100, 225});
    Transaction::commit();
  }
  Transaction::commit();
  EXPECT_TRUE(trace.empty()) << "completions never run inside the commit";

  EXPECT_FALSE(b->has_animation("position"));
  EXPECT_FALSE(c->has_animation("opacity"));
  // The change was made in a transaction that set no flag itself, so landing at once shows that
  // the flag was inherited.
  EXPECT_EQ(c->drawn_opacity(), 0.5);

  // A step of no time is enough for the completion that waits for no animation.
  frame_after(0);
  EXPECT_EQ(trace, std::vector<std::string>{"disabled"});
  frame_after(0.125);
  // Half of the 0.25 s has passed. The test asks just for a value strictly between the ends, since
  // the default curve need not be at 0.5 by then.
  EXPECT_GT(b->drawn_opacity(), 0);
  EXPECT_LT(b->drawn_opacity(), 1);
  frame_after(0.125);
  EXPECT_EQ(trace, (std::vector<std::string>{"disabled", "nested"}));
  EXPECT_EQ(b->drawn_opacity(), 0);
  EXPECT_TRUE(c->has_animation("position")) << "the nested transaction without a duration took the outer 0.5 s";
  // 0.45 s in all, still short of the outer transaction's 0.5 s.
  frame_after(0.2);
  EXPECT_EQ(trace.size(), 2u);
  frame_after(0.05);
  EXPECT_EQ(trace, (std::vector<std::string>{"disabled", "nested", "outer"}));
  // Much later, no completion has run a second time.
  frame_after(2);
  EXPECT_EQ(trace.size(), 3u);
}

// Even with nothing to wait for, the completion does not run inside the commit, so code after the
// commit can rely on running first. The scope commits at its closing brace, and done is still 0
// there until the queue is drained.
TEST_F(TransactionTest, WithoutAnimationsTheCompletionRunsOnTheNextMainQueueTurn) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  int done = 0;
  {
    nova::layer::ScopedTransaction scope(true);
    Transaction::set_completion_block([&] { ++done; });
    a->set_frame({10, 10, 80, 80});
  }
  EXPECT_EQ(done, 0);
  nova::drain_main_queue();
  EXPECT_EQ(done, 1);

  // Not even a change: the same.
  Transaction::begin();
  Transaction::set_completion_block([&] { ++done; });
  Transaction::commit();
  EXPECT_EQ(done, 1);
  nova::drain_main_queue();
  EXPECT_EQ(done, 2);
}

TEST_F(TransactionTest, ChangesOutsideAnyTransactionFallInAnImplicitOneCommittedOnTheNextTurn) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  ASSERT_EQ(Transaction::depth(), 0u);

  // With no transaction open, the setter opens one itself and queues its commit on the main queue,
  // which is why the depth stays at 1 until the drain below.
  a->set_opacity(0.2);
  EXPECT_EQ(Transaction::depth(), 1u);
  EXPECT_TRUE(a->has_animation("opacity")) << "the implicit transaction animates with the default duration";
  // An explicit transaction inside it nests and keeps it open.
  Transaction::begin();
  EXPECT_EQ(Transaction::depth(), 2u);
  Transaction::commit();
  EXPECT_EQ(Transaction::depth(), 1u);
  nova::drain_main_queue();
  EXPECT_EQ(Transaction::depth(), 0u);

  frame_after(Transaction::default_duration - 0.01);
  EXPECT_TRUE(a->has_animation("opacity"));
  frame_after(0.01);
  EXPECT_FALSE(a->has_animation("opacity"));
}

// The queued commit comes due while an explicit transaction lies on top of the implicit one. It
// must not close the wrong one, so the depth stays 2 after the drain. The explicit commit then
// closes both, taking the depth from 2 straight to 0.
TEST_F(TransactionTest, AnExplicitTransactionStillOpenWhenTheImplicitOneIsDueKeepsItOpenUntilItCommits) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  a->set_opacity(0.5);  // implicit transaction, commit queued
  Transaction::begin();
  nova::drain_main_queue();
  EXPECT_EQ(Transaction::depth(), 2u);
  Transaction::commit();
  EXPECT_EQ(Transaction::depth(), 0u);
}

// A completion waits for its animations to be gone, not for them to reach their end. Otherwise the
// first one would be held up for 10 s by an animation that no longer exists.
TEST_F(TransactionTest, AReplacedOrRemovedAnimationCountsAsEnded) {
  auto a = add({0, 0, 50, 50});
  commit_built();
  int first_done = 0;
  Transaction::begin();
  Transaction::set_animation_duration(10);
  Transaction::set_completion_block([&] { ++first_done; });
  a->set_opacity(0);
  Transaction::commit();

  a->set_opacity(1);  // a new implicit animation under "opacity" replaces the 10 s one
  frame_after(0);
  EXPECT_EQ(first_done, 1);

  int second_done = 0;
  Transaction::begin();
  Transaction::set_completion_block([&] { ++second_done; });
  a->set_position({100, 100});
  Transaction::commit();
  // Removal comes after the commit, so the completion is already waiting for the position
  // animation when it goes.
  a->remove_all_animations();
  frame_after(0);
  EXPECT_EQ(second_done, 1);
}

}  // namespace
