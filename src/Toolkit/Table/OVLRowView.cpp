/*
 * Forwards whatever the table tells a row to the two layers stacked inside it. Either layer may be
 * absent, so every call checks for null first and a row without both still works as a plain layer.
 * The row keeps its own copy of the number, table, flag and object, and the setters here keep the
 * children's copies equal to it; assigning those fields directly would leave the children behind.
 */
#include "Toolkit/Table/OVLRowView.h"

namespace {

// Only the x of the layer's position moves, to the middle of a row of `width`.
void recentre(nova::layer::Layer& layer, double width) { layer.set_position({width * 0.5, layer.position().y}); }

}  // namespace

void OVLRowView::set_row(std::int64_t row) {
  OVLBaseRowView::set_row(row);
  if (action_view) action_view->set_row(row);
  if (cell_view) cell_view->set_row(row);
}

void OVLRowView::set_table(const std::shared_ptr<OVLTableView>& owner) {
  table = owner;
  if (action_view) action_view->table = owner;
  if (cell_view) cell_view->table = owner;
}

void OVLRowView::set_selected(bool flag) {
  selected = flag;
  if (action_view) action_view->selected = flag;
  if (cell_view) cell_view->set_selected(flag);
}

void OVLRowView::setup_row() {
  if (action_view) action_view->setup_row();
  if (cell_view) cell_view->setup_row();
}

// The value is copied into the children first and moved into the row last; moving it earlier would
// hand them an empty object.
void OVLRowView::set_object(std::any value) {
  if (action_view) action_view->object = value;
  if (cell_view) cell_view->object = value;
  object = std::move(value);
}

void OVLRowView::reset_position() {
  // Both layers are centred from the row's current bounds, so a width of 300 puts them at x = 150,
  // whatever offset a swipe left.
  const double width = bounds().width();
  if (action_view) {
    recentre(*action_view, width);
    action_view->reset_position();
  }
  if (cell_view) recentre(*cell_view, width);
}

void OVLRowView::reload_content() {
  if (cell_view) cell_view->reload_content();
}

// A row without a cell layer answers false.
bool OVLRowView::is_bulk_swipe(const OVLEvent& event) { return cell_view && cell_view->is_bulk_swipe(event); }

void OVLRowView::set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& actions) {
  if (cell_view) cell_view->set_swipe_actions(actions);
  if (action_view) action_view->set_swipe_actions(actions);
}

void OVLRowView::swipe_moved(bool armed, bool toward_left) {
  if (cell_view) cell_view->swipe_moved(armed, toward_left);
  if (action_view) action_view->swipe_moved(armed, toward_left);
}

void OVLRowView::swipe_completed(bool toward_left) {
  if (cell_view) cell_view->swipe_completed(toward_left);
  if (action_view) action_view->swipe_completed(toward_left);
}

void OVLRowView::swipe_cancelled() {
  if (cell_view) cell_view->swipe_cancelled();
  if (action_view) action_view->swipe_cancelled();
}

// Only the cell layer hears of animation, just as only the action layer hears of reset_swipe.
void OVLRowView::set_animating(bool flag) {
  if (cell_view) cell_view->set_animating(flag);
}

void OVLRowView::reset_swipe() {
  if (action_view) action_view->reset_swipe();
}
