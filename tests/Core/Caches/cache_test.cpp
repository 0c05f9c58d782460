#include "Core/Caches/VLMCache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(Cache, EvictsTheLeastRecentlyUsedEntryAtItsBound) {
  VLMCache<std::string, int> cache(3);
  cache.set_object("a", 1);
  cache.set_object("b", 2);
  cache.set_object("c", 3);
  EXPECT_EQ(cache.object_for_key("a"), 1);  // a is now the most recently used
  cache.set_object("d", 4);                 // evicts b, the least recently used
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_FALSE(cache.object_for_key("b"));
  EXPECT_EQ(cache.object_for_key("a"), 1);
  EXPECT_EQ(cache.object_for_key("c"), 3);
  EXPECT_EQ(cache.object_for_key("d"), 4);

  cache.set_object("c", 30);  // replacing counts as a use and adds no entry
  cache.set_object("e", 5);   // evicts a (c, d were used after it)
  EXPECT_FALSE(cache.object_for_key("a"));
  EXPECT_EQ(cache.object_for_key("c"), 30);
  EXPECT_EQ(cache.count(), 3u);
}

TEST(Cache, LimitsRemovalAndNoLimit) {
  VLMCache<std::string, int> cache;
  for (int i = 0; i < 500; ++i) cache.set_object(std::to_string(i), i);
  EXPECT_EQ(cache.count(), 500u);  // 0 is no limit
  cache.set_count_limit(10);       // a smaller limit evicts at once, oldest first
  EXPECT_EQ(cache.count(), 10u);
  EXPECT_FALSE(cache.object_for_key("489"));
  EXPECT_EQ(cache.object_for_key("490"), 490);
  cache.remove_object_for_key("490");
  EXPECT_FALSE(cache.object_for_key("490"));
  cache.remove_all_objects();
  EXPECT_EQ(cache.count(), 0u);
}

TEST(Cache, SafeFromManyThreads) {
  VLMCache<int, int> cache(50);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 2000; ++i) {
        cache.set_object((i * 7 + t) % 120, i);
        (void)cache.object_for_key(i % 120);
        if (i % 97 == 0) cache.remove_object_for_key(i % 120);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_LE(cache.count(), 50u);
}
