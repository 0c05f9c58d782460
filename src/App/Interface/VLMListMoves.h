// The keyboard moves of the message list: the row after or before the anchor becomes the
// selection (the last row stays the last, the first the first) and is scrolled into view at the
// bottom of the visible rows when it is not shown. The list's own "next message" and the
// dispatcher's "previous message" both go through it.
#pragma once

#include "Toolkit/Table/OVLTableView.h"

#include <algorithm>
#include <cstdint>

// step +1: the next row (select mode 1); step -1: the previous row (select mode 2).
inline void vlm_select_adjacent_row(OVLTableView& table, int step) {
  std::int64_t row = table.lastx_selected_row + step;
  if (step > 0) row = std::min(row, table.number_of_rows - 1);
  row = std::max<std::int64_t>(row, 0);
  table.select_with_event(row, nullptr, step > 0 ? 1 : 2);
  const auto visible = table.visible_row_indexes(0);
  if (std::find(visible.begin(), visible.end(), row) == visible.end()) table.scroll_to_row(row, false, true);
}
