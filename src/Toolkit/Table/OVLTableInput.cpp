// The table's mouse and keys: clicks select, a click below the rows clears the selection, right
// clicks and context menus go to the delegate, and keys select all, move the selection or scroll.
#include "Toolkit/Table/OVLTableView.h"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

namespace {

// Navigation keys carry the function-key flag: they pass the single-modifier test.
bool is_navigation_key(std::uint32_t key) {
  switch (key) {
    case GDK_KEY_Home:
    case GDK_KEY_End:
    case GDK_KEY_Page_Up:
    case GDK_KEY_Page_Down:
    case GDK_KEY_Up:
    case GDK_KEY_Down:
    case GDK_KEY_Left:
    case GDK_KEY_Right:
      return true;
    default:
      return false;
  }
}

// The low 16 bits are masked off before the comparison. Two modifiers held together equal none of
// the four values, so Control with Shift does not count as single.
bool is_single_modifier(std::uint32_t modifiers) {
  const std::uint32_t m = modifiers & ~std::uint32_t{0xFFFF};
  return m == ovl_modifier_shift || m == ovl_modifier_control || m == ovl_modifier_option ||
         m == ovl_modifier_command;
}

double finite_input_or_zero(double value) { return std::isfinite(value) ? value : 0; }

}  // namespace

nova::layer::Point OVLTableView::content_point(const OVLEvent& event) const {
  return scroll_view->scroller->convert_point_from(event.point, nullptr);
}

// Divides the height of the point by the row height: with rows of 40 points, y = 130 gives row 3.
// A point below the content gives nullopt. A point exactly on the lower edge gives number_of_rows,
// which select_with_event turns down.
std::optional<std::int64_t> OVLTableView::row_at(const OVLEvent& event) const {
  const auto point = content_point(event);
  if (point.y > scroll_view->content_size.height) return std::nullopt;
  return static_cast<std::int64_t>(point.y / row_height);
}

// Also runs when a trackpad swipe begins, so that the row under the pointer is selected before
// update_swipe collects the selected rows. With Option held the press changes nothing.
void OVLTableView::mouse_down(const OVLEvent& event) {
  if (event.has_modifier(ovl_modifier_option)) return;
  const auto row = row_at(event);
  if (!row) {
    if (!allow_empty_selection) return;
    // With all set to true the first argument plays no part. deselect_rows reports each row it
    // gives up, and the row -1 sent afterwards stands for a click that hit no row.
    deselect_rows(0, true, true);
    notify_selection(-1, false, false);
    return;
  }
  select_with_event(*row, &event, 0);
}

void OVLTableView::right_mouse_up(const OVLEvent& event) {
  if (const auto row = row_at(event)) notify_right_click(*row, event);
}

void OVLTableView::notify_right_click(std::int64_t row, const OVLEvent& event) {
  if (auto delegate = table_delegatex.lock()) delegate->did_right_click_row(*this, row, event);
}

std::shared_ptr<Gio::MenuModel> OVLTableView::menu_for_event(const OVLEvent& event) {
  const auto row = row_at(event);
  if (!row) return nullptr;
  auto delegate = table_delegatex.lock();
  return delegate ? delegate->menu_for_row(*this, *row, event) : nullptr;
}

void OVLTableView::select_next_or_previous(const OVLEvent& event, bool next) {
  std::int64_t row = 0;
  if (next) {
    row = lastx_selected_row + 1;
    if (row >= number_of_rows) row = number_of_rows - 1;
    // In an empty table the line above gives -1. It is raised to 0 here, and select_with_event
    // then rejects it because 0 lies beyond the last index.
    if (row < 0) row = 0;
    select_with_event(row, &event, 1);
  } else {
    row = std::max<std::int64_t>(0, lastx_selected_row - 1);
    select_with_event(row, &event, 2);
  }
  const auto shown = visible_row_indexes(0);
  if (shown.empty() || row < shown.front() || row > shown.back()) {
    const double h = scroll_view->frame().height();
    // Puts the row at the lower edge of the view, whichever way the selection moved: row 20 of 40
    // points in a view of 400 gives 800 - 360 = 440. The first rows would give a negative y, hence
    // the floor at 0.
    const double y = std::max(0.0, static_cast<double>(row) * row_height - (h - row_height));
    scroll_view->scroll_to_point(scroll_source::code, true, 0, y);
  }
}

bool OVLTableView::key_down(const OVLEvent& event) {
  // Command-A by its key, whatever its case (Caps Lock gives an upper-case A).
  if (gdk_keyval_to_lower(event.key_value) == GDK_KEY_a && event.has_modifier(ovl_modifier_command)) {
    select_all();
    return true;
  }
  // Must come after the Command-A test, since it would turn that key away. Navigation keys pass,
  // so Shift with Down still reaches select_with_event and extends the selection.
  if (is_single_modifier(event.modifiers) && !is_navigation_key(event.key_value)) return false;
  const auto origin = scroll_view->scroller->bounds().origin;
  // A NaN or infinite origin would carry into the paging targets, so it counts as 0.
  const double x = finite_input_or_zero(origin.x);
  const double y = finite_input_or_zero(origin.y);
  const double h = scroll_view->frame().height();
  // Letters match whatever their case: with Caps Lock on, K and J come as upper-case key values.
  switch (gdk_keyval_to_lower(event.key_value)) {
    case GDK_KEY_Home:
      scroll_view->scroll_to_point(scroll_source::code, true, 0, 0);
      return true;
    case GDK_KEY_Page_Up:
      scroll_view->scroll_to_point(scroll_source::code, true, x, y - h);
      return true;
    case GDK_KEY_End:
      // Content of 2000 points in a view of 400 ends at 1600; content shorter than the view gives
      // 0.
      scroll_view->scroll_to_point(scroll_source::code, true, 0,
                                   std::max(0.0, scroll_view->content_size.height - h));
      return true;
    case GDK_KEY_Page_Down:
      scroll_view->scroll_to_point(scroll_source::code, true, x, y + h);
      return true;
    case GDK_KEY_Down:
    case GDK_KEY_k:
      select_next_or_previous(event, true);
      return true;
    case GDK_KEY_Up:
    case GDK_KEY_j:
      select_next_or_previous(event, false);
      return true;
    default:
      return false;
  }
}
