/*
 * Keeps the sort keys of a list in flat arrays, row after row, and decides from them which of two
 * rows comes first. KeyCells starts out with 64-bit integers plus a bitmap of nils, and
 * generalize() switches it to stored values when a cell does not fit. cell() hides which form is
 * in use, so RowOrder::before() can compare rows of two KeyCells in different forms through
 * compare_cells().
 */
#include "Platform/Data/MonitorKeys.h"

#include <algorithm>
#include <cstring>
#include <variant>

namespace nova::data::monitor {

namespace {

template <class T>
int three_way(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

int compare_bytes(const std::uint8_t* a, std::size_t na, const std::uint8_t* b, std::size_t nb) {
  const std::size_t n = std::min(na, nb);
  // An empty vector's data() may be null, which memcmp must not be given even for zero bytes. When
  // the common part is equal the shorter one comes first: "ab" before "abc".
  const int c = n ? std::memcmp(a, b, n) : 0;
  if (c != 0) return c < 0 ? -1 : 1;
  return three_way(na, nb);
}

std::pair<const std::uint8_t*, std::size_t> blob_of(const Value& v) {
  if (const auto* b = std::get_if<Bytes>(&v)) return {b->data(), b->size()};
  const auto& u = std::get<UuidBytes>(v);
  return {u.data(), u.size()};
}

// SQLite's storage classes in its order: nil, numbers, text, bytes (a UUID is bytes).
int storage_class(const Value& v) {
  // Relies on the order of Value's alternatives. Integers and reals share class 1, so they compare
  // by value rather than by type.
  switch (v.index()) {
    case 0: return 0;
    case 1:
    case 2: return 1;
    case 3: return 2;
    default: return 3;
  }
}

}  // namespace

// ---- Cell --------------------------------------------------------------------------------------

Cell::Cell(const Value& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    kind_ = Kind::integer;
    integer_ = *i;
  } else if (!data::is_null(value)) {
    kind_ = Kind::other;
    other_ = &value;
  }
}

Value Cell::value() const {
  switch (kind_) {
    case Kind::null: return Value{};
    case Kind::integer: return Value{integer_};
    default: return *other_;
  }
}

int compare_cells(Cell a, Cell b) {
  auto class_of = [](const Cell& c) {
    if (c.kind_ == Cell::Kind::null) return 0;
    return c.kind_ == Cell::Kind::integer ? 1 : storage_class(*c.other_);
  };
  const int ca = class_of(a);
  const int cb = class_of(b);
  if (ca != cb) return three_way(ca, cb);
  switch (ca) {
    case 0: return 0;
    case 1: {
      // Two integers are compared exactly, since a double cannot tell all neighbours beyond 2^53
      // apart. Only a pair with a real in it goes through double: 3 against 2.5 gives 1.
      if (a.kind_ == Cell::Kind::integer && b.kind_ == Cell::Kind::integer) return three_way(a.integer_, b.integer_);
      auto number = [](const Cell& c) {
        return c.kind_ == Cell::Kind::integer ? static_cast<double>(c.integer_) : std::get<double>(*c.other_);
      };
      return three_way(number(a), number(b));
    }
    case 2: {
      const auto& sa = std::get<std::string>(*a.other_);
      const auto& sb = std::get<std::string>(*b.other_);
      return compare_bytes(reinterpret_cast<const std::uint8_t*>(sa.data()), sa.size(),
                           reinterpret_cast<const std::uint8_t*>(sb.data()), sb.size());
    }
    default: {
      auto [pa, na] = blob_of(*a.other_);
      auto [pb, nb] = blob_of(*b.other_);
      return compare_bytes(pa, na, pb, nb);
    }
  }
}

// ---- KeyCells ----------------------------------------------------------------------------------

Cell KeyCells::cell(std::size_t row, std::size_t column) const {
  // With a width of 3, column 1 of row 2 is at 7.
  const std::size_t at = row * width_ + column;
  // This Cell points into values_, so it must not be kept across a call that adds or moves rows.
  if (!compact_) return Cell(values_[at]);
  // A nil cell holds 0 in integers_, so the bit is asked first; otherwise nil would read as the
  // number 0.
  return null_at(at) ? Cell() : Cell(integers_[at]);
}

void KeyCells::reserve(std::size_t rows) {
  if (compact_) {
    integers_.reserve(rows * width_);
    nulls_.reserve(words_for(rows * width_));
  } else {
    values_.reserve(rows * width_);
  }
}

void KeyCells::resize(std::size_t rows) {
  if (compact_) {
    const std::size_t held = integers_.size();
    integers_.resize(rows * width_, 0);
    nulls_.resize(words_for(rows * width_));
    // The zeros filled in above would count as numbers without their bits. Bits left in the last
    // word by an earlier shrink do no harm, as each cell added later writes its own.
    for (std::size_t at = held; at < integers_.size(); ++at) set_null(at, true);
  } else {
    values_.resize(rows * width_);
  }
  rows_ = rows;
}

void KeyCells::shrink_to_fit() {
  integers_.shrink_to_fit();
  nulls_.shrink_to_fit();
  values_.shrink_to_fit();
}

void KeyCells::append_row(std::span<Value> cells) {
  // The whole row is checked before any cell is stored, so that it goes in under one form.
  if (compact_ && !std::all_of(cells.begin(), cells.end(), fits)) generalize();
  for (Value& v : cells) {
    if (compact_) {
      const auto* i = std::get_if<std::int64_t>(&v);
      const std::size_t at = integers_.size();
      integers_.push_back(i ? *i : 0);
      // Cells 0, 64, 128 and so on open a new word, which must exist before set_null() writes to
      // it.
      if (at % 64 == 0) nulls_.push_back(0);
      set_null(at, !i);
    } else {
      values_.push_back(std::move(v));
    }
  }
  ++rows_;
}

void KeyCells::move_row(KeyCells& source, std::size_t from, std::size_t to) {
  const std::size_t f = from * width_;
  const std::size_t t = to * width_;
  // A source in stored values does not by itself end the compact form here: only a row that really
  // holds text, a real or bytes does.
  if (compact_ && !source.compact_) {
    const auto first = source.values_.begin() + static_cast<std::ptrdiff_t>(f);
    if (!std::all_of(first, first + static_cast<std::ptrdiff_t>(width_), fits)) generalize();
  }
  for (std::size_t c = 0; c < width_; ++c) {
    if (!compact_) {
      values_[t + c] = source.compact_ ? source.cell(from, c).value() : std::move(source.values_[f + c]);
    } else if (source.compact_) {
      integers_[t + c] = source.integers_[f + c];
      set_null(t + c, source.null_at(f + c));
    } else {
      set_compact(t + c, source.values_[f + c]);
    }
  }
}

void KeyCells::move_rows(std::size_t from, std::size_t to, std::size_t count) {
  if (from == to || count == 0) return;
  const std::size_t f = from * width_;
  const std::size_t t = to * width_;
  const std::size_t n = count * width_;
  if (!compact_) {
    const auto first = values_.begin() + static_cast<std::ptrdiff_t>(f);
    const auto last = first + static_cast<std::ptrdiff_t>(n);
    // Overlapping ranges need the right direction, or cells would be overwritten before they are
    // read: moving rows 0 to 2 to start at 1 must take row 2 first.
    if (to < from) std::move(first, last, values_.begin() + static_cast<std::ptrdiff_t>(t));
    else std::move_backward(first, last, values_.begin() + static_cast<std::ptrdiff_t>(t + n));
    return;
  }
  std::memmove(integers_.data() + t, integers_.data() + f, n * sizeof(std::int64_t));
  // memmove copes with overlap, but the nil bits are copied singly, as the ranges may start
  // anywhere in a word, and so need the same choice of direction.
  if (to < from) {
    for (std::size_t i = 0; i < n; ++i) set_null(t + i, null_at(f + i));
  } else {
    for (std::size_t i = n; i-- > 0;) set_null(t + i, null_at(f + i));
  }
}

void KeyCells::set_compact(std::size_t at, const Value& v) {
  const auto* i = std::get_if<std::int64_t>(&v);
  integers_[at] = i ? *i : 0;
  set_null(at, !i);
}

void KeyCells::generalize() {
  std::vector<Value> values;
  // Takes the capacity, not the size, so that rows added within an earlier reserve() still cause
  // no reallocation after the switch.
  values.reserve(integers_.capacity());
  for (std::size_t at = 0; at < integers_.size(); ++at) {
    if (null_at(at)) values.emplace_back();
    else values.emplace_back(integers_[at]);
  }
  values_ = std::move(values);
  integers_ = {};
  nulls_ = {};
  compact_ = false;
}

// ---- RowOrder ----------------------------------------------------------------------------------

RowOrder::RowOrder(const std::vector<SortKey>& sort) {
  for (const SortKey& key : sort) {
    ascending_.push_back(key.ascending);
    // Ends up as the direction of the last key; without keys it stays true and rows go by
    // ascending id.
    last_ascending_ = key.ascending;
  }
}

bool RowOrder::before(const KeyCells& a, std::size_t a_index, std::int64_t a_row, const KeyCells& b,
                      std::size_t b_index, std::int64_t b_row) const {
  for (std::size_t i = 0; i < ascending_.size(); ++i) {
    const int c = compare_cells(a.cell(a_index, i), b.cell(b_index, i));
    // A descending key reverses nil as well, which then comes last.
    if (c != 0) return ascending_[i] ? c < 0 : c > 0;
  }
  // Two rows with equal cells and ids 7 and 9 put 9 first when the last key is descending. A row
  // never comes before itself, as sorting and binary search require.
  return last_ascending_ ? a_row < b_row : a_row > b_row;
}

}  // namespace nova::data::monitor
