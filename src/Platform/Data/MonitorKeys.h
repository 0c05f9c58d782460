// The sort keys a monitor keeps for each listed row (as Transaction::fetch_ids reads them),
// compared the way the store's ORDER BY does (nil first, then numbers, then text by bytes, then
// bytes; ties by id in the direction of the last key), so that a row can be placed without
// asking the store.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Value.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nova::data::monitor {

// SQLite's order of two cells: negative, zero or positive.
int compare_cells(const Value& a, const Value& b);

class RowOrder {
 public:
  explicit RowOrder(const std::vector<SortKey>& sort);
  std::size_t width() const { return ascending_.size(); }
  // True when the row (keys a, id a) comes before the row (keys b, id b).
  bool before(const Value* a, std::int64_t a_row, const Value* b, std::int64_t b_row) const;

 private:
  std::vector<bool> ascending_;
  bool last_ascending_ = true;
};

}  // namespace nova::data::monitor
