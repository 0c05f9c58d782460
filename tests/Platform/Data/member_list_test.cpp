#include "Platform/Data/Internal/MemberList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace nova::data::detail {
namespace {

std::set<ObjectState*> contents(const MemberList& list) { return {list.begin(), list.end()}; }

// Inserts and erases, many of them of members there already or not there, while the list grows
// past the size where it starts its index and shrinks back below it, then is cleared and
// filled again: it always holds what a set would, each member once.
TEST(MemberListTest, HoldsWhatASetHoldsThroughGrowthShrinkingAndClearing) {
  std::vector<int> objects(200);  // stand-ins: only their addresses are used
  auto state = [&](std::size_t i) { return reinterpret_cast<ObjectState*>(&objects[i]); };
  std::mt19937 random(7);
  MemberList list;
  std::set<ObjectState*> expected;
  for (int round = 0; round < 2; ++round) {
    for (int step = 0; step < 4000; ++step) {
      // Mostly inserts first, mostly erases later: the size crosses the index's threshold both ways.
      const bool insert = step < 2000 ? random() % 4 != 0 : random() % 4 == 0;
      ObjectState* s = state(random() % objects.size());
      if (insert) {
        EXPECT_EQ(list.insert(s), expected.insert(s).second);
      } else {
        EXPECT_EQ(list.erase(s), expected.erase(s) == 1);
      }
      ASSERT_EQ(list.size(), expected.size()) << "round " << round << " step " << step;
      EXPECT_EQ(list.count(s), expected.count(s));
    }
    EXPECT_EQ(contents(list), expected);
    for (std::size_t i = 0; i < objects.size(); ++i) EXPECT_EQ(list.count(state(i)), expected.count(state(i)));
    list.clear();
    expected.clear();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.begin(), list.end());
  }
}

}  // namespace
}  // namespace nova::data::detail
