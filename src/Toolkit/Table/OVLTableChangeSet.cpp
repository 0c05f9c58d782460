// Applying a list monitor's change sets to the table: the immediate stage, and the bookkeeping
// that the change-set operation runs before the rows animate (OVLTableRowAnimation.cpp).
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/RowIndexShift.h"
#include "Toolkit/Table/VLMOrvellAnimateOperation.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

using nova::layer::ScopedTransaction;
using nova::layer::Transaction;

namespace {

bool by_row(const std::shared_ptr<OVLRowView>& a, const std::shared_ptr<OVLRowView>& b) { return a->row() < b->row(); }

}  // namespace

// Refreshes the row count at once, then picks one of three ways: a set with reloads only is
// finished here, moves alone are applied directly when no operation is pending, and everything
// else is queued on the main operation queue. Queued sets take their turn in animate_change_set,
// so indexes are read against the numbering they were made for.
void OVLTableView::apply_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set) {
  number_of_rows = delegate_number_of_rows();
  update_table_height();
  // The set's indexes refer to the list after the sets before it: while one of those has not
  // renumbered the layers yet, this set's reloads and moves wait for their turn too.
  const bool earlier_waits = unapplied_change_sets_ > 0;
  if (!earlier_waits) reload_listed_rows(*change_set);
  const bool rows_come_or_go = !change_set->to_insert.empty() || !change_set->to_delete.empty();
  if (!rows_come_or_go && change_set->to_move.empty() && !earlier_waits) return;
  // Moves alone are not animated.
  if (!rows_come_or_go && pending_change_sets_ == 0) {
    apply_moves(*change_set);
    return;
  }
  auto operation = std::make_shared<VLMOrvellAnimateOperation>();
  operation->table_view = std::static_pointer_cast<OVLTableView>(shared_from_this());
  operation->updater = change_set;
  operation->reload_at_turn = earlier_waits;
  // Remembers the table's reload count, so that animate_change_set can tell whether a reload has
  // overtaken this set.
  operation->table_reloads = reloads_;
  // The two counters fall at different times: unapplied_change_sets_ when the set gets its turn,
  // pending_change_sets_ when its operation ends. In between, the rows are renumbered but may
  // still be animating.
  ++pending_change_sets_;
  ++unapplied_change_sets_;
  nova::OperationQueue::main().add_operation(operation);
}

// Matches the listed indexes against the layers' present numbers, so it must run before this set's
// own renumbering. Deleted layers, numbered −1, are skipped.
void OVLTableView::reload_listed_rows(const VLMOVLSingleTableUpdater& change_set) {
  if (change_set.to_reload.empty()) return;
  std::unordered_set<std::int64_t> reload;
  for (const auto& change : change_set.to_reload) reload.insert(change.index_path.item);
  for (const auto& view : row_views) {
    if (view->row() >= 0 && reload.contains(view->row())) view->reload_content();
  }
}

void OVLTableView::animate_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set,
                                      const std::shared_ptr<VLMOrvellAnimateOperation>& operation) {
  if (operation->table_reloads != reloads_) {
    // The table reloaded since the set came: its rows and selection are the new list's.
    end_change_set_operation(operation);
    return;
  }
  --unapplied_change_sets_;
  // Asked again because the list may have changed while the operation waited.
  number_of_rows = delegate_number_of_rows();
  update_table_height();
  if (operation->reload_at_turn) reload_listed_rows(*change_set);
  if (change_set->to_insert.empty() && change_set->to_delete.empty()) {
    apply_moves(*change_set);
    end_change_set_operation(operation);
    return;
  }
  update_rows(*change_set, operation);
}

// Every path on which the table still exists must end here exactly once. A missed call would leave
// pending_change_sets_ above zero, and sets of moves alone would then keep being queued instead of
// applied directly.
void OVLTableView::end_change_set_operation(const std::shared_ptr<VLMOrvellAnimateOperation>& operation) {
  --pending_change_sets_;
  operation->finish_operation({}, std::nullopt, true);
}

void OVLTableView::apply_moves(const VLMOVLSingleTableUpdater& change_set) {
  const RowIndexShift shift(change_set);
  RowList deleted_rows;
  RowList changed_rows;
  {
    ScopedTransaction quiet(true);
    // An empty band: every layer whose row changed is put in place at once.
    std::vector<std::int64_t> deleted_list;
    // With first 0 and last −1 no row lies in the band, so both layer lists stay empty and nothing
    // is left for an animation.
    renumber_rows(shift, 0, -1, deleted_rows, deleted_list, changed_rows);
    shift_selection(shift);
    sync_selected_flags();
    update_selection_bounds();
    restack_rows();
  }
  layout_rows(false, false);
}

// Gives every layer its row after the change set. A changed row inside the band keeps its old
// position and goes into changed_rows for the animation; one outside is placed directly, so new
// row 4 at height 20 gets y = 90. Deleted layers all become −1, but only those whose old row was
// in the band are reported.
void OVLTableView::renumber_rows(const RowIndexShift& shift, std::int64_t first, std::int64_t last,
                                 RowList& deleted_rows, std::vector<std::int64_t>& deleted_list,
                                 RowList& changed_rows) {
  const double width = bounds().width();
  // set_row(-1) erases the old number, so it is kept beside the layer. Sorting by it below gives
  // deleted_list the ascending order that the binary search in update_rows requires.
  std::vector<std::pair<std::int64_t, std::shared_ptr<OVLRowView>>> leaving;
  for (const auto& view : row_views) {
    const std::int64_t old_row = view->row();
    if (old_row < 0) continue;
    const std::int64_t new_row = shift.new_index(old_row);
    if (new_row == RowIndexShift::deleted) {
      if (old_row >= first && old_row <= last) leaving.emplace_back(old_row, view);
      view->set_row(-1);
      continue;
    }
    if (new_row == old_row) continue;
    view->set_row(new_row);
    if (new_row >= first && new_row <= last) {
      changed_rows.push_back(view);
    } else {
      view->set_position({width * 0.5, (static_cast<double>(new_row) + 0.5) * row_height});
    }
  }
  std::sort(leaving.begin(), leaving.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [old_row, view] : leaving) {
    deleted_list.push_back(old_row);
    deleted_rows.push_back(std::move(view));
  }
}

// Rows with a negative new index, or one past the end, drop out of the selection. number_of_rows
// must therefore already be the new count. The end position is only a hint, so the set stays
// correct even when moves reverse the order.
void OVLTableView::shift_selection(const RowIndexShift& shift) {
  std::set<std::int64_t> moved;
  for (const std::int64_t row : selected_rows) {
    const std::int64_t new_row = shift.new_index(row);
    if (new_row >= 0 && new_row < number_of_rows) moved.emplace_hint(moved.end(), new_row);
  }
  selected_rows = std::move(moved);
  const std::int64_t anchor = shift.new_index(lastx_selected_row);
  // An anchor row without a new index leaves the old number in place.
  if (anchor >= 0) lastx_selected_row = anchor;
}

void OVLTableView::sync_selected_flags() {
  for (const auto& view : row_views) {
    if (view->row() < 0) continue;
    const bool selected = selected_rows.contains(view->row());
    // The hook runs only where the flag really differs, which spares unchanged rows the work.
    if (view->selected != selected) view->set_selected(selected);
  }
}

// Makes the sublayer order follow the row order while moving few layers. It walks the rows upward
// and remembers the highest sublayer index so far; a layer found below it is taken out and
// inserted again after it. With rows 0, 1 and 2 at indexes 0, 2 and 1, rows 0 and 1 stay and row 2
// is re-inserted.
void OVLTableView::restack_rows() {
  RowList rows;
  for (const auto& view : row_views) {
    if (view->row() >= 0) rows.push_back(view);
  }
  std::sort(rows.begin(), rows.end(), by_row);
  auto& document = *scroll_view->document;
  std::unordered_map<const nova::layer::Layer*, std::size_t> index;
  const auto read_indexes = [&] {
    index.clear();
    const auto& sublayers = document.sublayers();
    for (std::size_t i = 0; i < sublayers.size(); ++i) index.emplace(sublayers[i].get(), i);
  };
  read_indexes();
  std::optional<std::size_t> reference;
  for (const auto& view : rows) {
    auto found = index.find(view.get());
    if (found == index.end()) continue;
    if (!reference || found->second > *reference) {
      reference = found->second;
      continue;
    }
    view->nsview.reset();
    view->set_nsview_recursively(nullptr);
    view->set_contents_scale(2.0);
    view->dark_mode = view->is_dark_mode();
    view->remove_from_superlayer();
    reference = scroll_view->insert_document_sublayer(view, static_cast<std::uint32_t>(*reference + 1), false);
    // Removing and inserting shifts the indexes of other layers, so the map is read again before
    // the next comparison.
    read_indexes();
  }
}

void OVLTableView::update_rows(const VLMOVLSingleTableUpdater& change_set,
                               const std::shared_ptr<VLMOrvellAnimateOperation>& operation) {
  Transaction::begin();
  Transaction::set_disable_actions(true);

  const auto band = visible_row_indexes(change_set_overscan);
  // Without visible rows the band becomes 0 to −1, which contains no row.
  const std::int64_t first = band.empty() ? 0 : band.front();
  const std::int64_t last = band.empty() ? -1 : band.back();
  const RowIndexShift shift(change_set);

  // The old maximum must be read before shift_selection replaces the selected rows; it is the
  // starting point for choosing a substitute.
  update_selection_bounds();
  const std::int64_t old_maximum = max_selected_row;

  // Every layer takes its new row; the deleted ones in the band are listed by their old rows.
  RowList deleted_rows;
  RowList changed_rows;
  std::vector<std::int64_t> deleted_list;
  renumber_rows(shift, first, last, deleted_rows, deleted_list, changed_rows);
  {
    // The selection follows its rows; when deletions emptied it, a row near the old maximum.
    shift_selection(shift);
    if (shift.has_deletions() && selected_rows.empty()) {
      for (const auto& view : row_views) {
        if (view->row() >= 0 && view->selected) view->set_selected(false);
      }
      std::int64_t candidate = old_maximum;
      const auto deleted_count = static_cast<std::int64_t>(deleted_rows.size());
      // Steps back through the deleted run to its first row, at most one step fewer than the rows
      // deleted. If rows 5, 6 and 7 go and 7 was the maximum, the candidate falls to 5, where old
      // row 8 now stands. If nothing followed them, five rows remain, 5 is out of range and row 4
      // is taken. A single deletion keeps the old number.
      if (deleted_count >= 2 && old_maximum > 0) {
        std::int64_t lowered = 0;
        while (candidate > 0 && lowered < deleted_count - 1 &&
               std::binary_search(deleted_list.begin(), deleted_list.end(), candidate)) {
          --candidate;
          ++lowered;
        }
      }
      if (number_of_rows > 0) {
        const std::int64_t row = candidate < number_of_rows ? candidate
                                 : candidate - 1 < number_of_rows ? candidate - 1
                                                                  : 0;
        set_row_selected(row, true, true, true, false);
      }
    }
  }

  // The layers for the rows that arrive in the band and that no layer shows yet.
  unused_row_views.clear();
  std::unordered_set<std::int64_t> shown;
  for (const auto& view : row_views) {
    if (view->row() >= first && view->row() <= last) {
      shown.insert(view->row());
    } else if (view->row() >= 0 || std::find(deleted_rows.begin(), deleted_rows.end(), view) == deleted_rows.end()) {
      unused_row_views.push_back(view);
    }
  }
  RowList new_rows;
  const double width = bounds().width();
  for (const std::int64_t item : shift.arrivals()) {
    // Sets still waiting may renumber these rows again, so no layers are made for indexes that are
    // not final.
    if (unapplied_change_sets_ > 0) break;
    if (item < first || item > last || shown.contains(item)) continue;
    auto view = delegate_row_view(item);
    if (!view) continue;
    view->set_row(item);
    // A new layer starts new_row_drop short of its final y, the distance its animation has to
    // cover.
    view->set_position({width * 0.5, (static_cast<double>(item) + 0.5) * row_height - new_row_drop});
    view->set_bounds({0, 0, width, row_height});
    new_rows.push_back(view);
  }
  for (const auto& view : new_rows) {
    row_views.push_back(view);
    if (!dynamic_cast<OVLView*>(view->superlayer())) scroll_view->document->add_sub_view(view);
    view->reload_content();
  }
  // Runs after the new layers have joined row_views, so a reused layer also loses or gains its
  // selected flag.
  sync_selected_flags();
  update_selection_bounds();
  restack_rows();
  std::sort(changed_rows.begin(), changed_rows.end(), by_row);

  auto delegate = table_delegatex.lock();
  // With nothing to animate, or no delegate, the operation still has to be ended here, after a
  // plain layout.
  if (!delegate || (new_rows.empty() && deleted_rows.empty() && changed_rows.empty())) {
    Transaction::commit();
    layout_rows(false, false);
    end_change_set_operation(operation);
    return;
  }
  RowList slide_out;
  std::vector<SwipedRow> swiped;
  choose_row_exits(deleted_rows, slide_out, swiped);
  Transaction::commit();

  std::weak_ptr<OVLTableView> weak = std::static_pointer_cast<OVLTableView>(shared_from_this());
  // The starting positions are committed first and the animation begins in a later turn of the
  // main queue. The lists are captured by value, which keeps the layers alive until then; the
  // table is held weakly, and if it is gone only the operation is finished, as there are no
  // counters left to adjust.
  nova::DispatchQueue::main()->async([weak, operation, new_rows, deleted_rows, slide_out, swiped, changed_rows] {
    auto table = weak.lock();
    if (!table) {
      operation->finish_operation({}, std::nullopt, true);
      return;
    }
    table->animate_rows(new_rows, deleted_rows, slide_out, swiped, changed_rows, [weak, operation] {
      auto table = weak.lock();
      if (!table) {
        operation->finish_operation({}, std::nullopt, true);
        return;
      }
      table->layout_rows(false, false);
      table->end_change_set_operation(operation);
    });
  });
}
