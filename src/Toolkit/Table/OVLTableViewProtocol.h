// The delegate of a table: its rows and their layers, menus and swipe looks, and what it hears of
// presses, selection changes, layouts, scrolling and swipes. Every requirement gets the table
// first. Apart from the row count and the row layers, each has a default that is the table's own
// answer without a delegate.
#pragma once

#include "Toolkit/Layer/OVLEvent.h"
#include "Toolkit/Layer/OVLScrollViewProtocol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Gio {
class MenuModel;
}

class OVLTableView;
class OVLRowView;
class OVLCellView;
class OVLRowActionView;
class VLMOVLTableSwipeActions;
class VLMOVLTableAnimation;

class OVLTableViewProtocol {
 public:
  virtual ~OVLTableViewProtocol() = default;

  // 1: the context menu of a row, or none.
  virtual std::shared_ptr<Gio::MenuModel> menu_for_row(OVLTableView&, std::int64_t /*row*/, const OVLEvent&) {
    return nullptr;
  }
  // 2
  virtual void did_right_click_row(OVLTableView&, std::int64_t /*row*/, const OVLEvent&) {}
  // 3: before any selection change; the event is the one received, or none.
  virtual void did_press_row(OVLTableView&, std::int64_t /*row*/, const OVLEvent* /*event*/) {}
  // 4: row −1 means a click below the rows cleared the whole selection.
  virtual void did_change_selection(OVLTableView&, std::int64_t /*row*/, bool /*selected*/, bool /*by_user*/) {}
  // 5: every index from 0 to number_of_rows − 1; selected is true, by_user false.
  virtual void did_select_all(OVLTableView&, const std::vector<std::int64_t>& /*rows*/, bool /*selected*/,
                              bool /*by_user*/) {}
  // 6: the flag is always true.
  virtual bool should_select_row(OVLTableView&, std::int64_t /*row*/, bool /*flag*/) { return true; }
  // 7
  virtual std::int64_t number_of_rows(OVLTableView& table) = 0;
  // 8: the row's layer, filled with its object (from OVLTableView::get_unused_row).
  virtual std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) = 0;
  // 9: a new, empty row layer; null for a plain OVLRowView.
  virtual std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) { return nullptr; }
  // 10: asked when the table uses cells.
  virtual std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) { return nullptr; }
  // 11: asked when the table uses horizontal swipes.
  virtual std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) { return nullptr; }
  // 12
  virtual std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(
      OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& /*rows*/) {
    return nullptr;
  }
  // 13: every row layer the table holds.
  virtual void did_layout_rows(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& /*rows*/) {}
  // 14
  virtual std::shared_ptr<VLMOVLTableAnimation> animation_for_row(
      OVLTableView&, const std::shared_ptr<OVLRowView>& /*row*/,
      const std::shared_ptr<VLMOVLTableSwipeActions>& /*actions*/) {
    return nullptr;
  }
  // 15
  virtual void did_swipe_row(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& /*rows*/,
                             bool /*toward_left*/) {}
  // 16: 0, 1 or 2.
  virtual std::uint8_t swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>& /*row*/,
                                      bool /*toward_left*/) {
    return 0;
  }
  // 17: the scroll view's report, unchanged.
  virtual void did_scroll(OVLTableView&, scroll_source /*source*/, bool /*finished*/, double /*x*/,
                          double /*y*/) {}
  // 18: a pull to refresh ended.
  virtual void did_scroll_other(OVLTableView&) {}
};
