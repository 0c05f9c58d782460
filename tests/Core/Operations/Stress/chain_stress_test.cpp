// Many chains whose steps are finished from worker threads while other threads cancel parents
// and children at random: every chain must end exactly once, and every operation must end.
#include "Core/Operations/VLMBaseOperation.h"
#include "Core/Operations/VLMOperationChain.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int chain_count = 1000;
constexpr int steps_per_chain = 4;

// Finishes from a worker thread, and now and then a second time from another one.
class RemoteStep : public VLMBaseOperation {
 public:
  explicit RemoteStep(int value, bool finish_twice) : value_(value), finish_twice_(finish_twice) {}
  void execute() override {
    auto self = shared_operation();
    auto global = nova::DispatchQueue::global();
    global->async([self, v = value_] {
      std::this_thread::sleep_for(std::chrono::microseconds(20 * (v + 1)));
      self->finish(v, std::nullopt);
    });
    if (finish_twice_) global->async([self, v = value_] { self->finish(v + 1, std::nullopt); });
  }

 private:
  int value_;
  bool finish_twice_;
};

// Its body returns without finishing; the test finishes it.
class HeldStep : public VLMBaseOperation {
 public:
  void execute() override { started = true; }
  std::atomic<bool> started{false};
};

struct ChainRecord {
  std::atomic<int> completions{0};
  std::atomic<int> complete_blocks{0};
  std::atomic<int> end_blocks{0};
  std::atomic<bool> ran_chain{false};
  std::shared_ptr<VLMBaseOperation> parent;
  std::vector<std::shared_ptr<VLMBaseOperation>> steps;
};

}  // namespace

TEST(ChainStress, EveryChainEndsExactlyOnceUnderConcurrentFinishAndCancel) {
  std::vector<ChainRecord> records(chain_count);
  nova::OperationQueue queue("stress", 8);
  std::mt19937 random(12345);

  for (int c = 0; c < chain_count; ++c) {
    ChainRecord& record = records[c];
    for (int s = 0; s < steps_per_chain; ++s) {
      record.steps.push_back(std::make_shared<RemoteStep>(s, (c + s) % 3 == 0));
    }
    auto parent = std::make_shared<VLMBaseOperation>();
    parent->set_complete_block([&record](VLMBaseOperation&) { record.complete_blocks.fetch_add(1); });
    parent->set_end_block([&record](VLMBaseOperation&) { record.end_blocks.fetch_add(1); });
    auto steps = record.steps;
    parent->set_execute_block([steps, &record](VLMBaseOperation& self) {
      record.ran_chain = true;
      self.run_children(steps, VLMBaseOperation::chain_mode::op_map, nullptr,
                        [&record](const VLMOperationList&) { record.completions.fetch_add(1); });
    });
    record.parent = parent;
  }

  std::atomic<bool> stop{false};
  std::vector<std::thread> cancellers;
  for (int t = 0; t < 3; ++t) {
    cancellers.emplace_back([&, seed = random()] {
      std::mt19937 rng(seed);
      while (!stop.load()) {
        ChainRecord& record = records[rng() % chain_count];
        if (rng() % 2 == 0) {
          record.parent->cancel();
        } else {
          record.steps[rng() % steps_per_chain]->cancel();
        }
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 200));
      }
    });
  }

  // One more canceller goes for chains in the middle of their run.
  cancellers.emplace_back([&] {
    int seen = 0;
    while (!stop.load()) {
      for (auto& record : records) {
        if (record.parent->is_executing() && ++seen % 10 == 0) record.parent->cancel();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  for (auto& record : records) queue.add_operation(record.parent);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  for (auto& record : records) {
    // The end block runs just after the state became finished.
    while ((!record.parent->is_finished() || record.end_blocks.load() == 0) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  stop = true;
  for (auto& t : cancellers) t.join();

  int cancelled = 0;
  int cancelled_before_chain = 0;
  for (int c = 0; c < chain_count; ++c) {
    ChainRecord& record = records[c];
    ASSERT_TRUE(record.parent->is_finished()) << "chain " << c;
    EXPECT_EQ(record.complete_blocks.load(), 1) << "chain " << c;
    EXPECT_EQ(record.end_blocks.load(), 1) << "chain " << c;
    if (record.parent->is_cancelled()) ++cancelled;
    if (!record.ran_chain) {
      // Cancelled before its body ran: the chain was never queued.
      EXPECT_TRUE(record.parent->is_cancelled()) << "chain " << c;
      EXPECT_EQ(record.completions.load(), 0) << "chain " << c;
      ++cancelled_before_chain;
      continue;
    }
    // The chain's completion ran once, whatever was cancelled, and every step ended.
    EXPECT_EQ(record.completions.load(), 1) << "chain " << c;
    record.parent->sub_queue().wait_until_all_operations_are_finished();
    for (const auto& step : record.steps) EXPECT_TRUE(step->is_finished()) << "chain " << c;
    if (!record.parent->is_cancelled()) {
      EXPECT_TRUE(record.parent->result().is_list()) << "chain " << c;
    }
  }
  queue.wait_until_all_operations_are_finished();
  // The mix covers every outcome.
  EXPECT_GT(cancelled, 0);
  EXPECT_LT(cancelled, chain_count);
  EXPECT_LT(cancelled_before_chain, cancelled);
}

TEST(FinishRace, FinishAndCancelOnTwoThreadsEndTheOperationOnce) {
  nova::OperationQueue queue("race", 4);
  for (int round = 0; round < 300; ++round) {
    auto op = std::make_shared<HeldStep>();
    std::atomic<int> completes{0};
    std::atomic<int> ends{0};
    op->set_complete_block([&](VLMBaseOperation&) { completes.fetch_add(1); });
    op->set_end_block([&](VLMBaseOperation&) { ends.fetch_add(1); });
    queue.add_operation(op);
    while (!op->started) std::this_thread::yield();
    std::atomic<bool> go{false};
    std::thread finisher([&] {
      while (!go) std::this_thread::yield();
      op->finish(round, std::nullopt);
    });
    std::thread canceller([&] {
      while (!go) std::this_thread::yield();
      op->cancel();
    });
    go = true;
    finisher.join();
    canceller.join();
    op->wait_until_finished();
    EXPECT_EQ(completes.load(), 1);
    EXPECT_EQ(ends.load(), 1);
    EXPECT_TRUE(op->is_finished());
    // Whichever came first decided the outcome.
    if (op->result().has_value()) {
      EXPECT_EQ(op->result().as<int>(), round);
    } else {
      EXPECT_TRUE(op->is_cancelled());
    }
  }
}

TEST(FinishRace, CancelBeforeStartRacingWithTheStartStillEndsOnce) {
  nova::OperationQueue queue("start-race", 4);
  for (int round = 0; round < 300; ++round) {
    auto op = std::make_shared<HeldStep>();
    // Shared with the block: it may run on the queue's worker after this round has moved on.
    auto ends = std::make_shared<std::atomic<int>>(0);
    op->set_end_block([ends](VLMBaseOperation&) { ends->fetch_add(1); });
    std::thread canceller([&] { op->cancel(); });
    queue.add_operation(op);
    canceller.join();
    // Either the cancel found it waiting (its end block ran at once and main finishes it), or
    // executing (the cancel finished it); a body that started before the cancel is finished by
    // the cancel too. The end block runs just after the move to finished, on the thread that
    // finished it: it is waited for (the limit only catches a block that never comes).
    op->wait_until_finished();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (ends->load() == 0 && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
    EXPECT_EQ(ends->load(), 1);
    EXPECT_TRUE(op->is_cancelled());
    EXPECT_FALSE(op->result().has_value());
  }
  queue.wait_until_all_operations_are_finished();
}
