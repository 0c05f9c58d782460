/*
 * Checks removal by identity and splitting into chunks. Removal compares pointers, shared or raw,
 * and logs the description of an object it cannot find.
 */
#include "Core/Utilities/VLMCollections.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

struct Row {
  int value;
  std::string description() const { return "row " + std::to_string(value); }
};

}  // namespace

TEST(RemoveObject, RemovesOnlyTheFirstSameObject) {
  auto a = std::make_shared<Row>(Row{1});
  auto b = std::make_shared<Row>(Row{2});
  // The same pointer stands at both ends: removing it once leaves b, then the second a moved down
  // to index 1.
  std::vector<std::shared_ptr<Row>> list{a, b, a};
  remove_object(list, a);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], b);
  EXPECT_EQ(list[1], a);
}

TEST(RemoveObject, AnEqualButOtherObjectIsNotRemovedAndIsLogged) {
  nova::test::LogCapture log;
  auto a = std::make_shared<Row>(Row{1});
  // Equal in content to a but a separate object, so the list must stay as it is.
  auto twin = std::make_shared<Row>(Row{1});
  std::vector<std::shared_ptr<Row>> list{a};
  remove_object(list, twin);
  EXPECT_EQ(list.size(), 1u);
  EXPECT_THAT(log.text(), ::testing::HasSubstr("cannot find row 1"));

  Row plain{3};
  std::vector<Row*> raw{&plain};
  remove_object(raw, &plain);
  EXPECT_TRUE(raw.empty());
}

TEST(Chunked, ConsecutiveChunksOnlyTheLastShorter) {
  // 23 items in chunks of 10 give sizes 10, 10 and 3, the last holding 20 to 22.
  std::vector<int> items(23);
  for (int i = 0; i < 23; ++i) items[i] = i;
  auto chunks = chunked(items, 10);
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(chunks[0].size(), 10u);
  EXPECT_EQ(chunks[1].size(), 10u);
  EXPECT_EQ(chunks[2], (std::vector<int>{20, 21, 22}));
  EXPECT_EQ(chunks[1].front(), 10);

  EXPECT_TRUE(chunked(std::vector<int>{}, 10).empty());
  EXPECT_EQ(chunked(std::vector<int>{1, 2}, 2).size(), 1u);
  // A chunk size of zero could never use up the items, so it throws.
  EXPECT_THROW(chunked(items, 0), std::invalid_argument);
}
