// A single-column table of equal rows drawn with layers. It owns a scroll view that fills it;
// the scroll view's document is as tall as all rows together and holds the row layers. Only the
// rows of the visible band (the rows on screen plus 20 on each side) are placed; layers whose
// row left the band idle where they were and form the reuse pool, taken from its end. Everything
// shown comes from the delegate; the table tells it of presses, selection changes, layouts and
// scrolling.
//
// Row layers keep the size they were built with, so the table lays nothing out while it has no
// width: a layout asked for before then runs once it gets one.
//
// Selection: a set of rows with an anchor (lastx_selected_row), changed by clicks (Shift extends
// to a range, Command toggles), Command-A, and the arrow, J, K, page, Home and End keys; the
// delegate may refuse rows. Select modes of select_with_event: 0 a click or a selection by code,
// 1 the next row (Down, K), 2 the previous row (Up, J).
//
// Make it with OVLView::make<OVLTableView>(). Main thread only.
#pragma once

#include "Toolkit/Layer/OVLScrollView.h"
#include "Toolkit/Layer/OVLView.h"
#include "Toolkit/Table/OVLRowView.h"
#include "Toolkit/Table/OVLTableViewProtocol.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class OVLTableView : public OVLView, public OVLScrollViewProtocol {
 public:
  // Rows placed on each side of the visible ones.
  static constexpr int layout_overscan = 20;

  std::weak_ptr<OVLTableViewProtocol> table_delegatex;
  std::shared_ptr<OVLScrollView> scroll_view = OVLView::make<OVLScrollView>();
  // Every row layer placed and not removed (the band and the idle layers), in the order added.
  std::vector<std::shared_ptr<OVLRowView>> row_views;
  // The members of row_views whose row lay outside the band at the last layout.
  std::vector<std::shared_ptr<OVLRowView>> unused_row_views;
  // Lowest and highest selected rows (0 when nothing is selected) and the anchor.
  std::int64_t min_selected_row = 0;
  std::int64_t max_selected_row = 0;
  std::int64_t lastx_selected_row = 0;
  double table_height = 0;
  std::set<std::int64_t> selected_rows;
  // The delegate's row count as last asked.
  std::int64_t number_of_rows = 0;
  // Must be positive.
  double row_height = 30;
  bool allow_multiple_selection = false;
  // A click below the last row clears the selection.
  bool allow_empty_selection = true;
  // Rows get a cell layer from the delegate.
  bool use_cells = false;
  // Swipe tracking.
  nova::layer::Point previous_drag_point;
  nova::layer::Point start_drag_point;
  bool horizontal_swiping = false;
  std::vector<std::shared_ptr<OVLRowView>> horizontal_swipe_rows;
  bool is_bulk = false;
  std::set<std::int64_t> bulk_row_numbers;
  // Rows get an action layer from the delegate.
  bool use_horizontal_swipe = false;
  double horizontal_swipe_enabled_action_limit = 100;
  double progressive_swipe = 0;

  // The base set-up, then setup_table.
  void setup_layer() override;
  // The scroll view fills the table and follows its size; only its vertical knob shows.
  virtual void setup_table();

  // Every row layer detached, both lists and the selection emptied.
  virtual void remove_all_rows();
  // Everything thrown away, back to the top, the rows asked for and laid out again.
  virtual void reload_data();
  // The placed rows brought in line with the offset and the row count; notify: the delegate
  // hears did_layout_rows; notify or reload: rows that stay get reload_content.
  virtual void layout_rows(bool notify, bool reload);
  // The rows crossing the visible rectangle, widened by overscan rows on each side, clipped to
  // the rows that exist.
  virtual std::vector<std::int64_t> visible_row_indexes(int overscan) const;
  // table_height and the scroll view's content size from the row count.
  virtual void update_table_height();
  // A layer for the row from the pool's end, else a new one; not yet in row_views.
  virtual std::shared_ptr<OVLRowView> get_unused_row(std::int64_t row);
  // A new layer for the row, sized and set up, not placed.
  virtual std::shared_ptr<OVLRowView> build_row_view(std::int64_t row);
  // The row becomes the first visible one (at_top) or the last.
  virtual void scroll_to_row(std::int64_t row, bool at_top, bool animated);

  // Selection (OVLTableSelection.cpp). With no event, the host's current event is used.
  virtual void select_with_event(std::int64_t row, const OVLEvent* event, int mode);
  virtual void set_row_selected(std::int64_t row, bool select, bool notify, bool set_anchor, bool by_user);
  virtual void select_all();
  virtual void deselect_rows(std::int64_t except_row, bool all, bool notify);
  virtual void update_selection_bounds();

  // The only ways to the delegate; each answers as the table would without one when it is gone.
  virtual std::int64_t delegate_number_of_rows();
  virtual std::shared_ptr<OVLRowView> delegate_row_view(std::int64_t row);
  // The delegate's new row layer with its action layer (behind) and cell layer (in front).
  virtual std::shared_ptr<OVLRowView> make_row_view();
  virtual void notify_right_click(std::int64_t row, const OVLEvent& event);
  virtual void notify_selection(std::int64_t row, bool selected, bool by_user);
  virtual bool ask_should_select(std::int64_t row, bool flag);
  virtual void notify_rows_laid_out(const std::vector<std::shared_ptr<OVLRowView>>& rows);

  // Events (OVLTableInput.cpp).
  bool accepts_first_responder(const OVLEvent&) override { return true; }
  bool accepts_mouse_down(const OVLEvent&) override { return true; }
  bool accepts_menu(const OVLEvent&) override { return true; }
  bool accepts_key_events(const OVLEvent&) override { return true; }
  bool accepts_drag(const OVLEvent&) override { return true; }
  bool accepts_touch_drag(const OVLEvent&) override { return false; }
  bool touches_moved(const OVLEvent&) override { return false; }
  void mouse_down(const OVLEvent& event) override;
  std::shared_ptr<Gio::MenuModel> menu_for_event(const OVLEvent& event) override;
  void right_mouse_up(const OVLEvent& event) override;
  bool key_down(const OVLEvent& event) override;

  // As the scroll view's delegate.
  void scroll_view_did_scroll(scroll_source source, bool finished, double x, double y) override;
  void scroll_view_pull_to_refresh() override;
  void scroll_view_swipe_began(const OVLEvent&) override {}
  void scroll_view_swipe_changed(const OVLEvent&) override {}
  void scroll_view_swipe_ended(const OVLEvent&) override {}

  // A layout put off until the table had a width runs once the new size reached the scroll view.
  void layout_sublayers() override;

 protected:
  // The first member of row_views that shows the row, or null.
  OVLRowView* layer_showing(std::int64_t row) const;

 private:
  // The scroll view back at its origin, without animation.
  void scroll_to_origin();
  // The row under an event's point, or none below the last row.
  std::optional<std::int64_t> row_at(const OVLEvent& event) const;
  void select_next_or_previous(const OVLEvent& event, bool next);

  bool layout_waits_for_width_ = false;
  bool waiting_layout_notifies_ = false;
};
