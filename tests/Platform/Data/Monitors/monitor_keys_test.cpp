#include "Platform/Data/MonitorKeys.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace nova::data::monitor {
namespace {

int sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

std::vector<Value> cells_of(const KeyCells& keys) {
  std::vector<Value> cells;
  for (std::size_t r = 0; r < keys.rows(); ++r) {
    for (std::size_t c = 0; c < keys.width(); ++c) cells.push_back(keys.cell(r, c).value());
  }
  return cells;
}

KeyCells cells_from(std::size_t width, std::vector<Value> cells) {
  KeyCells keys(width);
  for (std::size_t at = 0; at < cells.size(); at += width) keys.append_row(std::span(cells).subspan(at, width));
  return keys;
}

// Cells in the order of SQLite's ORDER BY: nil, numbers (integers and reals alike), text by
// bytes, bytes. Equal neighbours share a rank.
struct Ranked {
  Value value;
  int rank;
};
const std::vector<Ranked> ranked = {
    {Value{}, 0},
    {std::numeric_limits<std::int64_t>::min(), 1},
    {-1.5, 2},
    {std::int64_t{-1}, 3},
    {-1.0, 3},
    {std::int64_t{0}, 4},
    {0.5, 5},
    {std::int64_t{1}, 6},
    {std::numeric_limits<std::int64_t>::max(), 7},
    {std::string(), 8},
    {std::string("B"), 9},
    {std::string("a"), 10},
    {std::string("\xC3\xA9"), 11},
    {Bytes{}, 12},
    {Bytes{0}, 13},
    {UuidBytes{1}, 14},
};

TEST(KeyCellsTest, IntegerAndGeneralCellsCompareAsTheStoreOrdersThem) {
  // The integers and nil kept compactly; all of them as stored values (the text among them
  // makes them so).
  KeyCells compact(1);
  KeyCells general(1);
  std::vector<int> compact_rank;
  for (const Ranked& r : ranked) {
    Value v = r.value;
    general.append_row(std::span(&v, 1));
    if (r.value.index() > 1) continue;
    v = r.value;
    compact.append_row(std::span(&v, 1));
    compact_rank.push_back(r.rank);
  }
  ASSERT_TRUE(compact.compact());
  ASSERT_FALSE(general.compact());
  for (std::size_t i = 0; i < ranked.size(); ++i) {
    for (std::size_t j = 0; j < ranked.size(); ++j) {
      const int expected = sign(ranked[i].rank - ranked[j].rank);
      EXPECT_EQ(sign(compare_cells(ranked[i].value, ranked[j].value)), expected) << i << " vs " << j;
      EXPECT_EQ(sign(compare_cells(general.cell(i, 0), general.cell(j, 0))), expected) << i << " vs " << j;
    }
    for (std::size_t c = 0; c < compact.rows(); ++c) {
      const int expected = sign(ranked[i].rank - compact_rank[c]);
      EXPECT_EQ(sign(compare_cells(general.cell(i, 0), compact.cell(c, 0))), expected) << i << " vs compact " << c;
      EXPECT_EQ(sign(compare_cells(compact.cell(c, 0), general.cell(i, 0))), -expected) << "compact " << c << " vs " << i;
    }
  }
}

TEST(KeyCellsTest, RowsMovedInKeepEveryCellWhateverTheyAreKeptAs) {
  // A row of integers from general cells stays compact; a row with text turns the cells general
  // with the integers and nils they held.
  KeyCells keys = cells_from(2, {std::int64_t{1}, Value{}, Value{}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}});
  KeyCells source = cells_from(2, {std::int64_t{5}, Value{}, std::string("x"), std::int64_t{6}});
  ASSERT_TRUE(keys.compact());
  ASSERT_FALSE(source.compact());
  keys.move_row(source, 0, 2);
  EXPECT_TRUE(keys.compact());
  EXPECT_EQ(cells_of(keys), (std::vector<Value>{std::int64_t{1}, Value{}, Value{}, std::int64_t{2}, std::int64_t{5}, Value{}}));
  keys.move_row(source, 1, 0);
  EXPECT_FALSE(keys.compact());
  EXPECT_EQ(cells_of(keys), (std::vector<Value>{std::string("x"), std::int64_t{6}, Value{}, std::int64_t{2}, std::int64_t{5}, Value{}}));
  // Compact cells moved into general ones; rows added by resize are nil.
  KeyCells more = cells_from(2, {Value{}, std::int64_t{7}});
  keys.move_row(more, 0, 1);
  keys.resize(4);
  EXPECT_EQ(cells_of(keys), (std::vector<Value>{std::string("x"), std::int64_t{6}, Value{}, std::int64_t{7}, std::int64_t{5}, Value{},
                                                 Value{}, Value{}}));
  more.resize(2);
  EXPECT_EQ(cells_of(more), (std::vector<Value>{Value{}, std::int64_t{7}, Value{}, Value{}}));
}

TEST(KeyCellsTest, RunsOfRowsMoveOverTheirOwnPlacesEitherWay) {
  // Rows 0-69 of two cells, every third one nil (runs cross a 64-cell word of nil marks); the
  // same with text in the last row, kept as stored values. Overlapping runs move up and down.
  struct Move {
    std::size_t from, to, count;
  };
  for (bool with_text : {false, true}) {
    for (const Move& m : {Move{1, 3, 60}, Move{3, 1, 60}, Move{0, 40, 25}, Move{40, 0, 25}}) {
      SCOPED_TRACE(std::to_string(with_text) + ": " + std::to_string(m.from) + " to " + std::to_string(m.to));
      std::vector<Value> cells;
      for (std::int64_t i = 0; i < 140; ++i) cells.push_back(i % 3 == 0 ? Value{} : Value{i});
      if (with_text) cells.back() = std::string("z");
      KeyCells keys = cells_from(2, cells);
      ASSERT_EQ(keys.compact(), !with_text);
      std::vector<Value> expected = cells;
      for (std::size_t i = 0; i < m.count * 2; ++i) expected[m.to * 2 + i] = cells[m.from * 2 + i];
      keys.move_rows(m.from, m.to, m.count);
      const std::vector<Value> moved = cells_of(keys);
      for (std::size_t i = 0; i < m.count * 2; ++i) EXPECT_EQ(moved[m.to * 2 + i], expected[m.to * 2 + i]) << "cell " << i;
      // The rows outside the target range keep their cells, unless the run left them.
      for (std::size_t r = 0; r < keys.rows(); ++r) {
        const bool target = r >= m.to && r < m.to + m.count;
        const bool source = r >= m.from && r < m.from + m.count;
        if (!target && !source) EXPECT_EQ(moved[r * 2], cells[r * 2]) << "row " << r;
      }
    }
  }
}

}  // namespace
}  // namespace nova::data::monitor
