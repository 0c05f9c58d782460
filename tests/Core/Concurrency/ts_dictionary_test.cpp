#include "Core/Concurrency/VLMTSDictionary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

TEST(VLMTSDictionary, QueueIsLabelledAfterTheName) {
  VLMTSDictionary<std::string, int> map("gmail_service");
  EXPECT_EQ(map.name, "gmail_service");
  EXPECT_EQ(map.queue->label(), "TSDict_gmail_service");
  EXPECT_EQ(map.queue->kind(), nova::DispatchQueue::Kind::serial);
}

TEST(VLMTSDictionary, BlocksRunOneAtATimeInOrder) {
  VLMTSDictionary<std::string, int> map("counts");
  std::atomic<int> inside{0};
  std::atomic<bool> overlapped{false};
  constexpr int writers = 4;
  constexpr int per_writer = 250;
  std::latch go(writers);
  std::vector<std::thread> threads;
  for (int w = 0; w < writers; ++w) {
    threads.emplace_back([&] {
      go.arrive_and_wait();
      for (int i = 0; i < per_writer; ++i) {
        map.perform([&](auto* dict) {
          if (inside.fetch_add(1) != 0) overlapped = true;
          ++(*dict)["n"];
          inside.fetch_sub(1);
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<int> order;
  for (int i = 0; i < 3; ++i) map.perform([&order, i](auto*) { order.push_back(i); });
  int total = 0;
  map.perform([&](auto* dict) { total = (*dict)["n"]; });
  map.queue->sync([] {});
  EXPECT_EQ(total, writers * per_writer);
  EXPECT_FALSE(overlapped.load());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(VLMTSDictionary, BlockGetsNothingWhenTheDictionaryIsGone) {
  auto map = std::make_unique<VLMTSDictionary<>>("refreshing");
  auto queue = map->queue;
  std::latch hold(1);
  queue->async([&] { hold.wait(); });  // keeps the block below waiting
  bool called = false;
  bool got_dict = true;
  map->perform([&](auto* dict) {
    called = true;
    got_dict = dict != nullptr;
  });
  map.reset();
  hold.count_down();
  queue->sync([] {});
  EXPECT_TRUE(called);
  EXPECT_FALSE(got_dict);
}
