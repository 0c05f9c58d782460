// Row swipes: a press records where it began, each drag step moves the cells of the swiped rows
// (damped beyond 20 points), and the release either slides them back or completes the swipe,
// flying the cells out to the side and telling the delegate once that animation has ended.
// Trackpad gestures come through the scroll view and run the same steps.
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

#include <algorithm>
#include <cmath>

using nova::layer::ScopedTransaction;
using nova::layer::Transaction;

namespace {

// Under this distance a cell follows the pointer one to one.
constexpr double undamped_distance = 20;
// A drag shorter than this does not start a swipe.
constexpr double start_distance = 10;
// The share of the table's width that scales the damping curve, and the curve's slope.
constexpr double damping_quarter = 0.25;
constexpr double damping_slope = 0.7;

// A transaction whose changes animate for the engine's default duration, whatever the
// transactions around it say.
void begin_animated() {
  Transaction::begin();
  Transaction::set_disable_actions(false);
  Transaction::set_animation_duration(Transaction::default_duration);
}

bool has_look(const OVLRowActionView& action, bool toward_left) {
  return action.swipe_actions && action.swipe_actions->info_toward(toward_left);
}

}  // namespace

// ---- Entry points -------------------------------------------------------------------------------

void OVLTableView::drag_began(const OVLEvent& event) {
  if (!use_horizontal_swipe) return;
  my_is_dragging = true;
  start_drag_point = previous_drag_point = content_point(event);
}

void OVLTableView::mouse_dragged(const OVLEvent& event) {
  // Without swipes a press records no start point to measure from.
  if (!use_horizontal_swipe) return;
  const auto point = content_point(event);
  update_swipe(event, false, point.x, point.y);
}

void OVLTableView::drag_ended(const OVLEvent& event) {
  my_is_dragging = false;
  if (horizontal_swiping) release_swipe(content_point(event).x);
}

void OVLTableView::scroll_view_swipe_began(const OVLEvent& event) {
  if (!use_horizontal_swipe) return;
  progressive_swipe = 0;
  mouse_down(event);
}

void OVLTableView::scroll_view_swipe_changed(const OVLEvent& event) { track_scroll_swipe(event); }

void OVLTableView::scroll_view_swipe_ended(const OVLEvent&) {
  release_swipe(start_drag_point.x + progressive_swipe);
  progressive_swipe = 0;
}

void OVLTableView::track_scroll_swipe(const OVLEvent& event) {
  progressive_swipe += event.direction_inverted_from_device ? event.scrolling_delta_x : -event.scrolling_delta_x;
  update_swipe(event, true, start_drag_point.x + progressive_swipe, start_drag_point.y);
}

// ---- Steps --------------------------------------------------------------------------------------

double OVLTableView::damped_swipe_offset(double dx) const {
  const double distance = std::abs(dx);
  if (distance < undamped_distance) return dx;
  const double q = bounds().width() * damping_quarter;
  // The curve alone falls under 20 points (below zero in tables wider than 800) for short drags
  // in wide tables; the offset never shrinks below where the one-to-one part ended.
  double magnitude = undamped_distance;
  if (q > 0) magnitude = std::max(undamped_distance, damping_slope * q * (std::log10(distance / q) + 1));
  return dx >= 0 ? magnitude : -magnitude;
}

void OVLTableView::update_swipe(const OVLEvent& event, bool from_trackpad, double x, double y) {
  const double dx = x - start_drag_point.x;
  const double step = x - previous_drag_point.x;
  previous_drag_point = {x, y};
  if (dx == 0) return;
  if (!horizontal_swiping) {
    if (std::abs(dx) < start_distance || std::abs(y - start_drag_point.y) > std::abs(dx)) return;
  }
  const double offset = damped_swipe_offset(dx);

  if (!horizontal_swiping) {
    horizontal_swiping = true;
    if (!from_trackpad) scroll_view->scroll_enabled = false;
    horizontal_swipe_rows.clear();
    for (const auto& view : row_views) {
      if (selected_rows.contains(view->row())) horizontal_swipe_rows.push_back(view);
    }
    if (!horizontal_swipe_rows.empty()) {
      const auto last = horizontal_swipe_rows.back();
      bulk_row_numbers.clear();
      is_bulk = last->cell_view && last->cell_view->is_bulk_swipe(event);
      if (is_bulk) {
        for (std::int64_t row = 0; row < last->row(); ++row) bulk_row_numbers.insert(row);
        const RowList selected = horizontal_swipe_rows;
        for (const auto& view : row_views) {
          if (bulk_row_numbers.contains(view->row()) && std::find(selected.begin(), selected.end(), view) == selected.end()) {
            horizontal_swipe_rows.push_back(view);
          }
        }
      }
    }
    auto delegate = table_delegatex.lock();
    const auto looks = delegate ? delegate->swipe_actions_for_row(*this, horizontal_swipe_rows) : nullptr;
    for (const auto& view : horizontal_swipe_rows) {
      if (view->cell_view) view->cell_view->set_swipe_actions(looks);
      if (view->action_view) view->action_view->set_swipe_actions(looks);
    }
  }

  const double limit = horizontal_swipe_enabled_action_limit;
  const bool armed = offset > limit || offset < -limit;
  const bool toward_left = offset < 0;
  const bool hold = step >= 0 && is_bulk;
  const double centre = bounds().width() * 0.5;
  ScopedTransaction quiet(true);
  for (const auto& view : horizontal_swipe_rows) {
    auto& cell = view->cell_view;
    auto& action = view->action_view;
    if (!cell || !action) continue;
    const bool look = !hold && has_look(*action, toward_left);
    const double displaced = cell->position().x - centre;
    const bool moves = look || (step >= 0 && displaced < 0) || (step < 0 && displaced > 0);
    if (moves) {
      cell->swipe_moved(armed, toward_left);
      action->swipe_moved(armed, toward_left);
      cell->set_position({centre + offset, cell->position().y});
    } else {
      cell->set_position({centre, cell->position().y});
    }
  }
}

// ---- Release and completion ---------------------------------------------------------------------

void OVLTableView::slide_back(const RowList& rows) {
  const double centre = bounds().width() * 0.5;
  begin_animated();
  for (const auto& view : rows) {
    if (!view->cell_view) continue;
    view->cell_view->set_position({centre, view->cell_view->position().y});
    if (!view->action_view) continue;
    view->action_view->row_action = row_action_type::cancel;
    view->cell_view->swipe_cancelled();
    view->action_view->swipe_cancelled();
  }
  Transaction::commit();
}

void OVLTableView::release_swipe(double x) {
  if (!horizontal_swiping) return;
  const double dx = x - start_drag_point.x;
  const double distance = std::abs(dx) < undamped_distance ? std::abs(dx) : std::abs(damped_swipe_offset(dx));
  if (distance > horizontal_swipe_enabled_action_limit) {
    complete_swipe(dx < 0);
  } else {
    slide_back(horizontal_swipe_rows);
  }
  horizontal_swiping = false;
  scroll_view->scroll_enabled = true;
}

void OVLTableView::complete_swipe(bool toward_left) {
  const bool bulk_right = !toward_left && is_bulk;
  auto delegate = table_delegatex.lock();
  RowList back;   // mode 1 (every row of a bulk swipe to the right)
  RowList flies;  // mode 2 and any other value
  for (const auto& view : horizontal_swipe_rows) {
    const std::uint8_t mode = delegate ? delegate->swipe_end_mode(*this, view, toward_left) : 0;
    if (bulk_right || mode == 1) {
      back.push_back(view);
    } else if (mode != 0) {
      flies.push_back(view);
    }
  }
  RowList ended = back;
  ended.insert(ended.end(), flies.begin(), flies.end());
  if (ended.empty()) return;
  slide_back(ended);

  // Only a side with a look acts; a bulk swipe to the right never does.
  const auto acts = [&](const std::shared_ptr<OVLRowView>& view) {
    return view->action_view && !bulk_right && has_look(*view->action_view, toward_left);
  };
  RowList flown;
  RowList told;
  for (const auto& view : flies) {
    if (acts(view)) flown.push_back(view);
  }
  for (const auto& view : ended) {
    if (acts(view)) told.push_back(view);
  }

  std::weak_ptr<OVLTableView> weak = std::static_pointer_cast<OVLTableView>(shared_from_this());
  const double target = toward_left ? -2 * bounds().width() : 2 * bounds().width();
  begin_animated();
  Transaction::set_completion_block([weak, flown, told, toward_left] {
    if (auto table = weak.lock()) table->finish_swipe(flown, told, toward_left);
  });
  for (const auto& view : flown) {
    view->action_view->row_action = toward_left ? row_action_type::left : row_action_type::right;
    if (view->cell_view) view->cell_view->swipe_completed(toward_left);
    view->action_view->swipe_completed(toward_left);
    if (view->cell_view) view->cell_view->set_position({target, view->cell_view->position().y});
  }
  Transaction::commit();
}

void OVLTableView::finish_swipe(const RowList& flown, const RowList& told, bool toward_left) {
  for (const auto& view : flown) {
    if (view->action_view) view->action_view->reset_swipe();
  }
  if (auto delegate = table_delegatex.lock()) delegate->did_swipe_row(*this, told, toward_left);
}
