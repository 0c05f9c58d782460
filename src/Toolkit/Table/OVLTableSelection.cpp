// The table's selection: one row at a time, all rows, ranges and toggles from events, and the
// bounds and anchor kept after every change.
#include "Platform/Layer/Host.h"
#include "Toolkit/Table/OVLTableView.h"

#include <algorithm>

namespace {

// The callers in the input code pass these modes as the bare numbers 0, 1 and 2, so the values
// here have to stay in step with them.
constexpr int select_click = 0;
constexpr int select_next = 1;
constexpr int select_previous = 2;

}  // namespace

// Without a delegate every row may change. The question is put before deselecting a row as well as
// before selecting it.
bool OVLTableView::ask_should_select(std::int64_t row, bool flag) {
  auto delegate = table_delegatex.lock();
  return !delegate || delegate->should_select_row(*this, row, flag);
}

void OVLTableView::notify_selection(std::int64_t row, bool selected, bool by_user) {
  if (auto delegate = table_delegatex.lock()) delegate->did_change_selection(*this, row, selected, by_user);
}

// Relies on selected_rows being ordered. An empty selection gives bounds of 0, the same as row 0
// alone, so emptiness has to be read from the set. An anchor that is no longer selected moves to
// the highest selected row: with 2, 5 and 7 selected, giving up anchor 5 makes it 7.
void OVLTableView::update_selection_bounds() {
  min_selected_row = selected_rows.empty() ? 0 : *selected_rows.begin();
  max_selected_row = selected_rows.empty() ? 0 : *selected_rows.rbegin();
  if (!selected_rows.contains(lastx_selected_row)) lastx_selected_row = max_selected_row;
}

void OVLTableView::set_row_selected(std::int64_t row, bool select, bool notify, bool set_anchor, bool by_user) {
  if (!ask_should_select(row, true)) return;
  if (select) {
    // A row already in the wanted state ends the call here, so the delegate hears only of real
    // changes.
    if (!selected_rows.insert(row).second) return;
    // Set after the insert and before the bounds update, which keeps an anchor only if its row is
    // selected. On a deselection set_anchor has no effect.
    if (set_anchor) lastx_selected_row = row;
  } else if (selected_rows.erase(row) == 0) {
    return;
  }
  update_selection_bounds();
  if (auto* view = layer_showing(row)) view->set_selected(select);
  if (notify) notify_selection(row, select, by_user);
}

void OVLTableView::deselect_rows(std::int64_t except_row, bool all, bool notify) {
  // No row has the index -1, so with all set nothing is spared by the comparison. Rows the
  // delegate refuses to give up still stay selected.
  const std::int64_t keep = all ? -1 : except_row;
  // The loop runs over a copy because rows are erased from the set inside it.
  const auto before = selected_rows;
  for (const std::int64_t row : before) {
    if (row == keep || !ask_should_select(row, true)) continue;
    selected_rows.erase(row);
    update_selection_bounds();
    if (auto* view = layer_showing(row)) view->set_selected(false);
    if (notify) notify_selection(row, false, false);
  }
}

void OVLTableView::select_all() {
  if (!allow_multiple_selection) return;
  const auto before = std::move(selected_rows);
  // A moved-from set is valid but its contents are unspecified, so it is emptied explicitly.
  selected_rows.clear();
  for (std::int64_t row = 0; row < number_of_rows; ++row) {
    if (!ask_should_select(row, true) || selected_rows.contains(row)) continue;
    selected_rows.insert(row);
    lastx_selected_row = row;
    update_selection_bounds();
    if (auto* view = layer_showing(row)) view->set_selected(true);
  }
  // Rows that were selected before and have now been refused lose their highlight here; the loop
  // above touches accepted rows only.
  for (const std::int64_t row : before) {
    if (selected_rows.contains(row)) continue;
    if (auto* view = layer_showing(row)) view->set_selected(false);
  }
  if (auto delegate = table_delegatex.lock()) {
    // The floor at 0 keeps a negative count from turning into a huge unsigned size.
    std::vector<std::int64_t> rows(static_cast<std::size_t>(std::max<std::int64_t>(0, number_of_rows)));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<std::int64_t>(i);
    delegate->did_select_all(*this, rows, true, false);
  }
}

// Passes no event, so select_with_event takes the modifiers from the host's current event.
void OVLTableView::select_adjacent_row(int step) {
  std::int64_t row = lastx_selected_row + step;
  if (step > 0) row = std::min(row, number_of_rows - 1);
  row = std::max<std::int64_t>(row, 0);
  select_with_event(row, nullptr, step > 0 ? select_next : select_previous);
  const auto visible = visible_row_indexes(0);
  if (std::find(visible.begin(), visible.end(), row) == visible.end()) scroll_to_row(row, false, true);
}

void OVLTableView::select_with_event(std::int64_t row, const OVLEvent* event, int mode) {
  if (row < 0 || row > number_of_rows - 1) return;
  if (auto delegate = table_delegatex.lock()) delegate->did_press_row(*this, row, event);
  // Read after did_press_row, since the delegate may change the selection in that call.
  const bool was = selected_rows.contains(row);
  const OVLEvent* e = event;
  if (!e) {
    if (auto host = nsview.lock()) e = host->current_event();
  }
  if (e) {
    if (e->has_modifier(ovl_modifier_shift) && allow_multiple_selection) {
      if (selected_rows.empty()) {
        set_row_selected(row, true, true, true, true);
        return;
      }
      if (e->kind == OVLEventKind::key_down) {
        if (mode == select_next) {
          // The anchor is the top of the selection and moves down.
          if (was) {
            if (selected_rows.contains(lastx_selected_row)) {
              set_row_selected(lastx_selected_row, false, true, true, true);
            }
            // Shrinks from the top. With 3, 4 and 5 selected and the anchor on 3, Down gives up
            // row 3; the bounds update then moves the anchor to 5, so it is put back on the new
            // top, 4.
            lastx_selected_row = min_selected_row;
          } else {
            set_row_selected(row, true, true, true, true);
          }
        } else if (mode == select_previous) {
          // The anchor is the bottom of the selection and moves up.
          if (was) {
            // Shrinks from the bottom. With 3, 4 and 5 selected and the anchor on 5, Up gives row
            // 4, so row 5 is given up and the bounds update leaves the anchor on 4.
            set_row_selected(row + 1, false, true, true, true);
          } else {
            set_row_selected(row, true, true, true, true);
          }
        }
        return;
      }
      if (e->kind == OVLEventKind::left_mouse_down && !was) {
        // Saved because the deselection and each insert below may move the anchor. Restoring it
        // lets the next Shift-click measure from the same row: with anchor 4, a click on 7 selects
        // 4 to 7, and a click on 2 then selects 2 to 4.
        const std::int64_t anchor = lastx_selected_row;
        deselect_rows(0, true, false);
        for (std::int64_t i = std::min(anchor, row); i <= std::max(anchor, row); ++i) {
          if (!ask_should_select(i, true) || selected_rows.contains(i)) continue;
          selected_rows.insert(i);
          update_selection_bounds();
          if (auto* view = layer_showing(i)) view->set_selected(true);
        }
        notify_selection(row, true, true);
        lastx_selected_row = anchor;
      }
      return;
    }
    if (e->has_modifier(ovl_modifier_command) && allow_multiple_selection &&
        e->kind == OVLEventKind::left_mouse_down) {
      set_row_selected(row, !was, true, true, true);
      return;
    }
  }
  // A plain press on a selected row keeps the whole selection, so a drag that follows can swipe
  // all the selected rows together.
  if (was) return;
  deselect_rows(row, false, false);
  set_row_selected(row, true, true, true, true);
}
