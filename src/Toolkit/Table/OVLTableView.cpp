/*
 * Keeps row layers for the part of the list in and near view and reuses them as the table scrolls.
 * Reloads, appended rows and scroll reports all lead to layout_rows, which reads the row count
 * from the delegate, sets the content height, works out the band of rows to show and asks the
 * delegate for the layers that band lacks. Layers outside the band go to a pool from which
 * get_unused_row serves. A pooled layer stays in row_views as well until it is taken, so the two
 * lists overlap. A layout asked for before the table has a width is put off until layout_sublayers
 * finds one.
 */
#include "Toolkit/Table/OVLTableView.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Transaction.h"

#include <algorithm>
#include <string>
#include <unordered_map>

using nova::layer::ScopedTransaction;

namespace {

// Detaches a layer from its tree: no host for it and its sub-views, the backing without a window.
void detach(OVLView& view) {
  view.nsview.reset();
  for (auto& below : view.sub_views()) {
    below->nsview.reset();
    below->update_backing();
  }
  view.update_backing();
  view.remove_from_superlayer();
}

// Keeps a content layer filling its row.
void fill_row(OVLRowView& row, const std::shared_ptr<OVLView>& content) {
  // make_row_view calls this before build_row_view gives the row its frame, so the content depends
  // on its autoresizing mask to follow the row's later size.
  row.add_sub_view(content);
  content->set_frame(row.bounds());
  content->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
}

}  // namespace

void OVLTableView::setup_layer() {
  OVLView::setup_layer();
  setup_table();
}

void OVLTableView::setup_table() {
  disable_implicit_animations();
  scroll_view->set_frame(bounds());
  scroll_view->knob_visibility = ::knob_visibility::vertical;
  scroll_view->document->set_autoresizing_mask(nova::layer::autoresize_width);
  scroll_view->update_knob_visibility();
  // shared_from_this needs a table already owned by a shared_ptr, so this setup cannot run from a
  // constructor.
  scroll_view->scroll_delegatex = std::static_pointer_cast<OVLTableView>(shared_from_this());
  scroll_view->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  add_sub_view(scroll_view);
}

// ---- Delegate -----------------------------------------------------------------------------------

std::int64_t OVLTableView::delegate_number_of_rows() {
  // Without a delegate the count is 0, which makes layout_rows remove the rows still there.
  auto delegate = table_delegatex.lock();
  return delegate ? delegate->number_of_rows(*this) : 0;
}

std::shared_ptr<OVLRowView> OVLTableView::delegate_row_view(std::int64_t row) {
  if (auto delegate = table_delegatex.lock()) return delegate->row_view_for_row(*this, row);
  return OVLView::make<OVLRowView>();
}

// Builds a row with its optional contents. The delegate may return null for the row, the action
// view or the cell: a missing row is replaced by a plain one, while a missing action view or cell
// leaves its pointer empty, which the swipe code tests for.
std::shared_ptr<OVLRowView> OVLTableView::make_row_view() {
  auto delegate = table_delegatex.lock();
  std::shared_ptr<OVLRowView> view = delegate ? delegate->new_row_view(*this) : nullptr;
  if (!view) view = OVLView::make<OVLRowView>();
  if (!delegate) return view;
  if (use_horizontal_swipe) {
    // Added before the cell, so that the cell comes later in the sub-view order and covers it
    // until a swipe moves the cell aside.
    if (auto action = delegate->new_row_action_view(*this)) {
      fill_row(*view, action);
      action->row_view = view;
      view->action_view = std::move(action);
    }
  }
  if (use_cells) {
    if (auto cell = delegate->new_cell_view(*this)) {
      fill_row(*view, cell);
      cell->row_view = view;
      view->cell_view = std::move(cell);
    }
  }
  return view;
}

void OVLTableView::notify_rows_laid_out(const std::vector<std::shared_ptr<OVLRowView>>& rows) {
  if (auto delegate = table_delegatex.lock()) delegate->did_layout_rows(*this, rows);
}

// ---- Layout -------------------------------------------------------------------------------------

std::vector<std::int64_t> OVLTableView::visible_row_indexes(int overscan) const {
  const auto visible = scroll_view->visible_rect();
  const double top = visible.min_y();
  const double h = visible.height();
  const std::int64_t n = number_of_rows;
  const std::int64_t first = std::max<std::int64_t>(0, std::max<std::int64_t>(0, static_cast<std::int64_t>(top / row_height)) - overscan);
  // Counts only rows that fit completely at the lower edge, while the first row may be cut off.
  // With rows of 40, top 100 and height 400, rows 2 to 11 are listed; row 12, from 480 to 520, is
  // not. An overscan of 2 makes it 0 to 13.
  std::int64_t last = static_cast<std::int64_t>((top + h) / row_height) - 1;
  if (last >= n) last = n - 1;
  last += overscan;
  if (last >= n) last = n - 1;
  std::vector<std::int64_t> band;
  // Reached with no rows, or with the scroll position beyond the end of a list that has shrunk.
  if (last < first) return band;
  band.reserve(static_cast<std::size_t>(last - first + 1));
  for (std::int64_t i = first; i <= last; ++i) band.push_back(i);
  return band;
}

void OVLTableView::update_table_height() {
  ScopedTransaction quiet(true);
  const double width = bounds().width();
  // 50 rows of 40 points give 2000. row_at compares clicks with content_size, so that has to
  // change together with the row count.
  table_height = static_cast<double>(number_of_rows) * row_height;
  scroll_view->content_size = {width, table_height};
  scroll_view->document->set_frame({0, 0, width, table_height});
  scroll_view->update_knob_visibility();
  scroll_view->document->set_frame({0, 0, width, table_height});
}

void OVLTableView::scroll_to_origin() {
  auto point = scroll_view->clamped_scroll_point(0, 0);
  if (!point) return;
  ScopedTransaction quiet(true);
  scroll_view->set_scroll_origin(scroll_source::code, false, point->x, point->y);
  scroll_view->update_knobs();
}

void OVLTableView::layout_rows(bool notify, bool reload) {
  // Rows are built as wide as the table: without a width, the layout waits for one.
  if (bounds().width() <= 0) {
    layout_waits_for_width_ = true;
    // Once a waiting layout has to notify, a later silent request does not cancel that.
    waiting_layout_notifies_ = waiting_layout_notifies_ || notify;
    return;
  }
  layout_waits_for_width_ = false;
  waiting_layout_notifies_ = false;

  // Count and height come first, because the band below is cut to number_of_rows.
  number_of_rows = delegate_number_of_rows();
  update_table_height();
  if (number_of_rows == 0) {
    ScopedTransaction quiet(true);
    // This also empties the selection, as no index is valid any longer.
    remove_all_rows();
    scroll_to_origin();
    return;
  }
  const auto band = visible_row_indexes(layout_overscan);
  const std::int64_t first = band.empty() ? 0 : band.front();
  // An empty band becomes 0 to -1, so in_band is false for every row and all layers go to the
  // pool.
  const std::int64_t last = band.empty() ? -1 : band.back();
  const auto in_band = [&](std::int64_t row) { return row >= first && row <= last; };

  // The pool anew, and the layer of each row of the band that one already shows.
  unused_row_views.clear();
  // The raw pointers stay valid through the loop below: get_unused_row takes layers from the pool
  // only, and those are never entered here.
  std::unordered_map<std::int64_t, OVLRowView*> placed;
  placed.reserve(row_views.size());
  for (const auto& view : row_views) {
    if (!in_band(view->row())) {
      unused_row_views.push_back(view);
    } else {
      placed.try_emplace(view->row(), view.get());
    }
  }

  {
    ScopedTransaction quiet(true);
    const double width = bounds().width();
    for (const std::int64_t i : band) {
      if (auto found = placed.find(i); found != placed.end()) {
        // Scrolling passes false for both flags, so rows already in place cost no reload.
        if (notify || reload) found->second->reload_content();
        continue;
      }
      // The delegate already lists rows of a change set the layers do not show yet.
      if (unapplied_change_sets_ > 0) continue;
      auto view = delegate_row_view(i);
      // A null answer leaves the row without a layer; the next layout that covers it asks again.
      if (!view) continue;
      // The position is the layer's centre: row 3 of 40 points in a table 600 wide goes to 300,
      // 140.
      view->set_position({width * 0.5, row_height * 0.5 + static_cast<double>(i) * row_height});
      row_views.push_back(view);
      // A reused layer still hangs in the document and must not be added twice; a new one has no
      // superlayer yet.
      if (!dynamic_cast<OVLView*>(view->superlayer())) scroll_view->document->add_sub_view(view);
      view->reload_content();
    }
  }
  if (notify) notify_rows_laid_out(row_views);
}

void OVLTableView::layout_sublayers() {
  OVLView::layout_sublayers();
  // The waiting flag is passed by value, so layout_rows can clear the member and still know
  // whether to notify.
  if (layout_waits_for_width_ && bounds().width() > 0) layout_rows(waiting_layout_notifies_, false);
}

// ---- Row layers ---------------------------------------------------------------------------------

std::shared_ptr<OVLRowView> OVLTableView::get_unused_row(std::int64_t row) {
  if (unused_row_views.empty()) return build_row_view(row);
  auto view = unused_row_views.back();
  log_verbose("get_unused_row " + std::to_string(view->row()));
  unused_row_views.pop_back();
  // Taken out of row_views so that layer_showing no longer finds it under its old number. The
  // caller has to put it back, as layout_rows does after placing it.
  std::erase(row_views, view);
  ScopedTransaction quiet(true);
  // Opacity, selection and position may still be those of the row shown before, so each is set
  // anew.
  view->set_opacity(1);
  view->set_selected(selected_rows.contains(row));
  view->set_row(row);
  view->reset_position();
  return view;
}

std::shared_ptr<OVLRowView> OVLTableView::build_row_view(std::int64_t row) {
  log_verbose("build_row_view " + std::to_string(row));
  ScopedTransaction quiet(true);
  auto view = make_row_view();
  // The frame only gives the size; layout_rows moves the layer to its place and adds it to
  // row_views.
  view->set_frame({0, 0, bounds().width(), row_height});
  view->set_row(row);
  view->set_table(std::static_pointer_cast<OVLTableView>(shared_from_this()));
  view->setup_row();
  // A row selected before its layer existed (before the first layout, or beyond the pool) shows
  // its selection like a reused layer does.
  if (selected_rows.contains(row)) view->set_selected(true);
  return view;
}

void OVLTableView::remove_all_rows() {
  for (auto& view : row_views) detach(*view);
  for (auto& view : unused_row_views) detach(*view);
  row_views.clear();
  unused_row_views.clear();
  // The selection goes without asking or telling the delegate, unlike in deselect_rows.
  selected_rows.clear();
  update_selection_bounds();
}

void OVLTableView::reload_data() {
  // The sets still to come were made for the list before this reload; the rows built now are
  // the delegate's as it stands.
  ++reloads_;
  // Must be 0 before layout_rows runs, because that method builds no new rows while change sets
  // are pending.
  unapplied_change_sets_ = 0;
  {
    ScopedTransaction quiet(true);
    remove_all_rows();
    scroll_to_origin();
    number_of_rows = delegate_number_of_rows();
    update_table_height();
  }
  layout_rows(true, false);
}

// Suits rows added at the end only: layers in place keep their numbers, contents and selection,
// and are not reloaded.
void OVLTableView::rows_appended() {
  {
    ScopedTransaction quiet(true);
    number_of_rows = delegate_number_of_rows();
    update_table_height();
  }
  layout_rows(false, false);
}

void OVLTableView::scroll_to_row(std::int64_t row, bool at_top, bool animated) {
  double y = static_cast<double>(row) * row_height;
  // Aligns the row with the lower edge: row 30 of 40 points in a view of 400 gives 1200 - 360 =
  // 840.
  if (!at_top) y -= scroll_view->frame().height() - row_height;
  y = std::max(0.0, y);
  scroll_view->scroll_to_point(scroll_source::code, animated, 0, y);
}

// Returns null for a row without a layer, so callers test the result. row_views keeps ownership,
// and a pooled layer still answers to its old number until it is reused.
OVLRowView* OVLTableView::layer_showing(std::int64_t row) const {
  for (const auto& view : row_views) {
    if (view->row() == row) return view.get();
  }
  return nullptr;
}

// ---- Scroll view reports ------------------------------------------------------------------------

void OVLTableView::scroll_view_did_scroll(scroll_source source, bool finished, double x, double y) {
  // The delegate hears of the scroll before the rows are laid out, so what it changes in this call
  // is already in effect when it is asked for rows.
  if (auto delegate = table_delegatex.lock()) delegate->did_scroll(*this, source, finished, x, y);
  layout_rows(false, false);
}

void OVLTableView::scroll_view_pull_to_refresh() {
  if (auto delegate = table_delegatex.lock()) delegate->did_scroll_other(*this);
}
