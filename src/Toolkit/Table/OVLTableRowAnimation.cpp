// The visible end of a change set: deleted rows slide out or their cells fly out as by a swipe,
// rows whose index changed slide to their places, new rows drop the last points into theirs.
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableAnimation.h"

using nova::layer::ScopedTransaction;
using nova::layer::Transaction;

// Sorts the deleted rows by the delegate's answer. A row that should not animate lands in neither
// list, and without a delegate both lists stay as they came in.
void OVLTableView::choose_row_exits(const RowList& deleted_rows, RowList& slide_out, std::vector<SwipedRow>& swiped) {
  auto delegate = table_delegatex.lock();
  if (!delegate) return;
  const auto looks = delegate->swipe_actions_for_row(*this, deleted_rows);
  for (const auto& row : deleted_rows) {
    auto answer = delegate->animation_for_row(*this, row, looks);
    if (!answer) answer = std::make_shared<VLMOVLTableAnimation>();
    if (!answer->should_animate) continue;
    // The fly-out needs an action view under the cell, so a row without one slides out whole even
    // if the delegate asked for a cell animation.
    if (!answer->should_animate_cell || !row->action_view) {
      slide_out.push_back(row);
      continue;
    }
    const bool left = answer->toward_left;
    // Replays the calls of a real swipe in their order: the look first, then an armed move, then
    // the completion. The position itself changes later, in animate_rows.
    if (row->cell_view) row->cell_view->set_swipe_actions(answer->swipe_animations);
    row->action_view->set_swipe_actions(answer->swipe_animations);
    if (row->cell_view) row->cell_view->swipe_moved(true, left);
    row->action_view->swipe_moved(true, left);
    if (row->cell_view) row->cell_view->swipe_completed(left);
    row->action_view->swipe_completed(left);
    swiped.push_back({row, left});
  }
}

void OVLTableView::set_rows_animating(bool flag, const RowList& deleted_rows, const RowList& slide_out,
                                      const std::vector<SwipedRow>& swiped, const RowList& changed_rows) {
  // Sets a plain flag, so a row that stands in more than one list, as a deleted row that also
  // slides out does, can be marked twice with the same result.
  const auto mark = [flag](const std::shared_ptr<OVLRowView>& row) {
    if (row->cell_view) row->cell_view->set_animating(flag);
  };
  for (const auto& row : deleted_rows) mark(row);
  for (const auto& row : slide_out) mark(row);
  for (const auto& entry : swiped) mark(entry.row);
  for (const auto& row : changed_rows) mark(row);
}

void OVLTableView::park_swiped_row(const std::shared_ptr<OVLRowView>& row, double x) {
  if (row->action_view) row->action_view->reset_swipe();
  ScopedTransaction quiet(true);
  row->set_position({x, row->position().y});
}

// Before the call each row in new_rows and changed_rows must already carry its final index,
// because the target position is computed from it. completion must hold a callable, as it is
// called without a test.
void OVLTableView::animate_rows(const RowList& new_rows, const RowList& deleted_rows, const RowList& slide_out,
                                const std::vector<SwipedRow>& swiped, const RowList& changed_rows,
                                std::function<void()> completion) {
  std::weak_ptr<OVLTableView> weak = std::static_pointer_cast<OVLTableView>(shared_from_this());
  Transaction::begin();
  Transaction::set_animation_duration(change_set_duration);
  Transaction::set_completion_block(
      [weak, deleted_rows, slide_out, swiped, changed_rows, completion = std::move(completion)] {
        // The block holds the table weakly but its own copies of the row lists. completion runs
        // even if the table has gone by then, so the caller is told either way.
        if (auto table = weak.lock()) table->set_rows_animating(false, deleted_rows, slide_out, swiped, changed_rows);
        completion();
      });
  set_rows_animating(true, deleted_rows, slide_out, swiped, changed_rows);
  const double width = bounds().width();

  if (!slide_out.empty() || !swiped.empty()) {
    Transaction::begin();
    // Positions are layer centres: in a table 600 wide the row goes from 300 to -300 and so ends
    // just outside the left edge.
    for (const auto& row : slide_out) row->set_position({-0.5 * width, row->position().y});
    for (const auto& [row, toward_left] : swiped) {
      if (!row->cell_view) continue;
      const double target = toward_left ? -2 * width : 2 * width;
      Transaction::begin();
      // Each swiped row gets a transaction of its own, so each is parked by its own completion.
      // The captured copy of the pointer keeps the row layer alive until then.
      Transaction::set_completion_block([weak, row = row, target] {
        if (auto table = weak.lock()) table->park_swiped_row(row, target);
      });
      row->cell_view->set_position({target, row->cell_view->position().y});
      Transaction::commit();
    }
    Transaction::commit();
  }
  const auto into_place = [this](const RowList& rows) {
    Transaction::begin();
    Transaction::set_completion_block([] {});
    // Row 3 with a height of 40 moves to y = 3.5 * 40 = 140, the same centre that layout_rows
    // gives a row it places. x is left alone.
    for (const auto& row : rows) row->set_position({row->position().x, (static_cast<double>(row->row()) + 0.5) * row_height});
    Transaction::commit();
  };
  if (!new_rows.empty()) into_place(new_rows);
  if (!changed_rows.empty()) into_place(changed_rows);
  Transaction::commit();
}
