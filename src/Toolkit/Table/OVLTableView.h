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
#include "Toolkit/Table/VLMOVLSingleTableUpdater.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class RowIndexShift;
class VLMOrvellAnimateOperation;

class OVLTableView : public OVLView, public OVLScrollViewProtocol {
 public:
  // Rows placed on each side of the visible ones.
  static constexpr int layout_overscan = 20;
  // Rows on each side of the visible ones that a change set makes and removes layers for.
  static constexpr int change_set_overscan = 100;
  // Seconds of the animation of a change set.
  static constexpr double change_set_duration = 0.5;
  // How far above its place a new row starts.
  static constexpr double new_row_drop = 20;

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
  // The delegate's rows grew at their end, those before staying as they were: the row count
  // and the height follow, the offset, the placed rows and the selection stay.
  virtual void rows_appended();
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
  // The commands' moves through the rows: step +1 selects the row after the anchor (mode 1, the
  // last row stays the last), step -1 the row before it (mode 2, the first stays the first); a row
  // that is not shown is scrolled to the bottom of the visible rows.
  void select_adjacent_row(int step);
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

  // Change sets (OVLTableChangeSet.cpp). At once: the new row count, the listed rows on screen
  // re-rendered; a set of only moves (and reloads) is applied at once without animation when no
  // other set waits (reloads and moves of a set that arrives while an earlier one has not been
  // applied wait for their turn). A set that inserts or deletes rows is applied by one operation on the main
  // operation queue, in arrival order: every row layer takes its new index (counting the whole
  // set), layers are made for new rows and taken from deleted rows within change_set_overscan
  // rows of the screen, the selection follows its rows, and the rows animate into place
  // (OVLTableRowAnimation.cpp); the operation ends when the animation has. A reload drops the
  // sets still waiting for their turn: they speak of the list before it.
  virtual void apply_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set);
  virtual void animate_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set,
                                  const std::shared_ptr<VLMOrvellAnimateOperation>& operation);
  virtual void update_rows(const VLMOVLSingleTableUpdater& change_set,
                           const std::shared_ptr<VLMOrvellAnimateOperation>& operation);
  // A set without insertions or deletions: layers and selection renumbered, rows put in place.
  virtual void apply_moves(const VLMOVLSingleTableUpdater& change_set);
  // Change-set operations queued and not finished.
  int pending_change_sets() const { return pending_change_sets_; }
  // Of them, those whose bookkeeping has not run yet. While one waits, the delegate's rows are
  // those of a later list than the layers show: neither layouts nor the bookkeeping of an earlier
  // set take new layers from it (the layout at the end of the last set fills the band).
  int unapplied_change_sets() const { return unapplied_change_sets_; }

  // Row animation (OVLTableRowAnimation.cpp). The delegate's choice of how each deleted row
  // leaves: into slide_out, into swiped (with its side) or left where it is.
  struct SwipedRow {
    std::shared_ptr<OVLRowView> row;
    bool toward_left = false;
  };
  using RowList = std::vector<std::shared_ptr<OVLRowView>>;
  virtual void choose_row_exits(const RowList& deleted_rows, RowList& slide_out, std::vector<SwipedRow>& swiped);
  // The 0.5 s transaction; `completion` runs once every animation of it has ended.
  virtual void animate_rows(const RowList& new_rows, const RowList& deleted_rows, const RowList& slide_out,
                            const std::vector<SwipedRow>& swiped, const RowList& changed_rows,
                            std::function<void()> completion);
  virtual void set_rows_animating(bool flag, const RowList& deleted_rows, const RowList& slide_out,
                                  const std::vector<SwipedRow>& swiped, const RowList& changed_rows);
  virtual void park_swiped_row(const std::shared_ptr<OVLRowView>& row, double x);

  // Swipes (OVLTableSwipe.cpp). With use_horizontal_swipe a press records the start point, and
  // drags (or a horizontal trackpad gesture) move the cells of the selected rows sideways over
  // their action layers; beyond horizontal_swipe_enabled_action_limit points the action is armed
  // and a release completes it: the delegate's end mode per row says whether its cell flies out
  // (to ±2 × width), slides back or stays, and did_swipe_row follows once the fly-out has ended.
  // A bulk row (its cell says so) takes every row above it along. A mouse swipe turns the scroll
  // view's scrolling off until the release.
  //
  // One step of a drag to (x, y) in content coordinates.
  virtual void update_swipe(const OVLEvent& event, bool from_trackpad, double x, double y);
  // The drag ended at x.
  virtual void release_swipe(double x);
  // The swipe went past the limit: each row flies out, slides back or stays.
  virtual void complete_swipe(bool toward_left);
  // The fly-out ended: the flown rows' action layers reset, the delegate hears of the told rows.
  virtual void finish_swipe(const RowList& flown, const RowList& told, bool toward_left);
  // Where a drag of dx points puts a cell: one to one under 20 points, then a logarithmic curve
  // that never falls back under 20 points.
  virtual double damped_swipe_offset(double dx) const;
  // One trackpad step.
  virtual void track_scroll_swipe(const OVLEvent& event);
  void drag_began(const OVLEvent& event) override;
  void mouse_dragged(const OVLEvent& event) override;
  void drag_ended(const OVLEvent& event) override;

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
  // The horizontal trackpad gesture: a swipe of the row under the pointer (OVLTableSwipe.cpp).
  void scroll_view_swipe_began(const OVLEvent& event) override;
  void scroll_view_swipe_changed(const OVLEvent& event) override;
  void scroll_view_swipe_ended(const OVLEvent& event) override;

  // A layout put off until the table had a width runs once the new size reached the scroll view.
  void layout_sublayers() override;

 protected:
  // The first member of row_views that shows the row, or null.
  OVLRowView* layer_showing(std::int64_t row) const;

 private:
  // The scroll view back at its origin, without animation.
  void scroll_to_origin();
  // An event's point in the content coordinates of the scroll view.
  nova::layer::Point content_point(const OVLEvent& event) const;
  // The row under an event's point, or none below the last row.
  std::optional<std::int64_t> row_at(const OVLEvent& event) const;
  // The rows' cells back to their places in one animated transaction (OVLTableSwipe.cpp).
  void slide_back(const RowList& rows);
  void select_next_or_previous(const OVLEvent& event, bool next);

  // Change sets: every placed layer and the selection take their rows after `shift`; layers of
  // deleted rows get −1 (those within `first`..`last` are listed in deleted_rows by old row, and
  // their old rows in deleted_list);
  // layers whose row changed are listed in changed_rows inside the band and put in place at
  // once outside it.
  void renumber_rows(const RowIndexShift& shift, std::int64_t first, std::int64_t last, RowList& deleted_rows,
                     std::vector<std::int64_t>& deleted_list, RowList& changed_rows);
  void shift_selection(const RowIndexShift& shift);
  // reload_content on the layers showing the set's updated rows.
  void reload_listed_rows(const VLMOVLSingleTableUpdater& change_set);
  // Each placed layer's selected flag from selected_rows.
  void sync_selected_flags();
  // The row layers in the document in ascending row order.
  void restack_rows();
  void end_change_set_operation(const std::shared_ptr<VLMOrvellAnimateOperation>& operation);

  int pending_change_sets_ = 0;
  int unapplied_change_sets_ = 0;
  std::uint64_t reloads_ = 0;  // reload_data calls so far; a change-set operation notes the count
  bool layout_waits_for_width_ = false;
  bool waiting_layout_notifies_ = false;
};
