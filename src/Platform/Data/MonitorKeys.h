// The sort keys a monitor keeps for each listed row (as Transaction::fetch_ids reads them),
// compared the way the store's ORDER BY does (nil first, then numbers, then text by bytes, then
// bytes; ties by id in the direction of the last key), so that a row can be placed without
// asking the store.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Value.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace nova::data::monitor {

// One sort-key cell as it is compared: nil, an integer, or another stored value (a real number,
// text, bytes), which it points to.
class Cell {
 public:
  Cell() = default;  // nil
  explicit Cell(std::int64_t integer) : kind_(Kind::integer), integer_(integer) {}
  // A value read as its cell; the value outlives the cell.
  Cell(const Value& value);  // NOLINT: a value compares as its cell

  bool is_null() const { return kind_ == Kind::null; }
  // The cell as a stored value.
  Value value() const;

 private:
  friend int compare_cells(Cell a, Cell b);
  enum class Kind : std::uint8_t { null, integer, other };
  Kind kind_ = Kind::null;
  std::int64_t integer_ = 0;
  const Value* other_ = nullptr;
};

// SQLite's order of two cells: negative, zero or positive.
int compare_cells(Cell a, Cell b);

// The sort-key cells of a list, width() per row. While every cell is an integer or nil (dates,
// numbers, flags, relationship keys) they are kept as 8-byte integers and a bit that marks nil;
// the first cell of another kind (text, a real number, bytes) turns them into stored values for
// good. Either way they compare alike.
class KeyCells {
 public:
  explicit KeyCells(std::size_t width = 0) : width_(width) {}

  std::size_t width() const { return width_; }
  std::size_t rows() const { return rows_; }
  // True while the cells are kept as integers.
  bool compact() const { return compact_; }
  Cell cell(std::size_t row, std::size_t column) const;

  // Room for `rows` rows in all, so that rows added up to there do not move the cells.
  void reserve(std::size_t rows);
  // Rows added are nil.
  void resize(std::size_t rows);
  void shrink_to_fit();
  // Appends a row of width() cells, taking them from `cells`.
  void append_row(std::span<Value> cells);
  // Row `to` takes the cells of row `from` of other cells of the same width (whose row is left
  // with unspecified cells).
  void move_row(KeyCells& source, std::size_t from, std::size_t to);
  // Rows [from, from + count) move to [to, to + count), the two ranges overlapping or not; the
  // rows they leave hold unspecified cells.
  void move_rows(std::size_t from, std::size_t to, std::size_t count);

 private:
  static bool fits(const Value& v) { return v.index() <= 1; }  // nil or an integer
  static std::size_t words_for(std::size_t cells) { return (cells + 63) / 64; }
  bool null_at(std::size_t at) const { return (nulls_[at / 64] >> (at % 64) & 1) != 0; }
  void set_null(std::size_t at, bool null) {
    const std::uint64_t bit = std::uint64_t{1} << (at % 64);
    nulls_[at / 64] = null ? nulls_[at / 64] | bit : nulls_[at / 64] & ~bit;
  }
  void set_compact(std::size_t at, const Value& v);
  // Turns the integers into stored values, keeping the room made for rows.
  void generalize();

  std::size_t width_;
  std::size_t rows_ = 0;
  bool compact_ = true;
  std::vector<std::int64_t> integers_;  // while compact
  std::vector<std::uint64_t> nulls_;    // while compact: a bit per cell, set when it is nil
  std::vector<Value> values_;           // once not compact
};

class RowOrder {
 public:
  explicit RowOrder(const std::vector<SortKey>& sort);
  std::size_t width() const { return ascending_.size(); }
  // True when the row (row a_index of cells a, id a_row) comes before the row (row b_index of
  // cells b, id b_row).
  bool before(const KeyCells& a, std::size_t a_index, std::int64_t a_row, const KeyCells& b, std::size_t b_index,
              std::int64_t b_row) const;

 private:
  std::vector<bool> ascending_;
  bool last_ascending_ = true;
};

}  // namespace nova::data::monitor
