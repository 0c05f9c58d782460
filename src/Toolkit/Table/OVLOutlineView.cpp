/*
 * Turns the delegate's tree into the flat list of rows that the base table displays. reload_data
 * rebuilds the nodes depth first into full_nodes, and update_visible_nodes filters them into
 * visible_nodes, whose order gives the row numbers. A click arrives in select_with_event, which
 * selects the row, refills the reuse pool and, for a collapsable node, collapses or expands it
 * inside a transaction. Both operations flip the node's flag, filter the list again and renumber
 * the existing layers to match. The remaining overrides pass the table's questions and notices to
 * the outline's delegate.
 */
#include "Toolkit/Table/OVLOutlineView.h"

#include "Core/Logging/VLMLog.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Table/OVLOutlineRowView.h"

#include <algorithm>
#include <string>

using nova::layer::Transaction;

namespace {

// Rows on each side of the visible ones whose layers a click keeps out of the reuse pool.
constexpr int click_band_overscan = 100;

}  // namespace

std::shared_ptr<OVLTreeItem> OVLOutlineView::make_root() {
  auto item = std::make_shared<OVLTreeItem>();
  item->root = true;
  return item;
}

// ---- The tree -----------------------------------------------------------------------------------

void OVLOutlineView::build_tree() {
  // The check comes before root and full_nodes are replaced, so a missing delegate leaves the
  // previous tree intact.
  auto delegate = outline_delegatex.lock();
  if (!delegate) return;
  root = make_root();
  full_nodes.clear();
  add_subtree(*delegate, root);
  update_visible_nodes();
}

// Recursion gives the depth-first order that the rest of the class relies on: a child enters
// full_nodes before its own subtree. A with children A1 and A2, followed by B, is listed as A, A1,
// A2, B. Each child's indent is its parent's plus one, which is how collapse_internal recognises
// descendants.
void OVLOutlineView::add_subtree(OVLOutlineViewProtocol& delegate, const std::shared_ptr<OVLTreeItem>& item) {
  const std::int64_t count = delegate.number_of_children(*this, item->object);
  if (!item->root) item->collapsable = delegate.is_collapsable(*this, item->object);
  for (std::int64_t i = 0; i < count; ++i) {
    auto child = std::make_shared<OVLTreeItem>();
    child->object = delegate.child_at_index(*this, i, item->object);
    child->parent = item;
    child->indent = item->indent + 1;
    item->my_childrens.push_back(child);
    full_nodes.push_back(child);
    add_subtree(delegate, child);
  }
}

// Filtering keeps the order of full_nodes, so a row number is simply a position in visible_nodes.
// Call it after any change of an expanded flag, or the rows and number_of_rows no longer match the
// tree.
void OVLOutlineView::update_visible_nodes() {
  visible_nodes.clear();
  for (const auto& node : full_nodes) {
    if (node->is_shown()) visible_nodes.push_back(node);
  }
  number_of_rows = static_cast<std::int64_t>(visible_nodes.size());
}

// ---- Collapse and expand ------------------------------------------------------------------------

OVLTableView::RowList OVLOutlineView::layers_of_rows(std::int64_t first, std::int64_t last) const {
  // For each row the first layer carrying its number wins. A range whose first exceeds its last,
  // such as the rows below the last one, gives an empty list.
  RowList layers;
  for (std::int64_t row = first; row <= last; ++row) {
    for (const auto& view : row_views) {
      if (view->row() != row) continue;
      layers.push_back(view);
      break;
    }
  }
  return layers;
}

void OVLOutlineView::place_at_rows(const RowList& layers) const {
  for (const auto& view : layers) {
    // A layer's position is its centre, hence the half height: row 3 at a height of 20 lies at y =
    // 70.
    view->set_position({view->position().x, row_height * static_cast<double>(view->row()) + row_height / 2});
  }
}

void OVLOutlineView::in_transaction(const std::function<void(std::int64_t)>& operation, std::int64_t row) {
  // The completion block may run after the outline is gone, so it holds only a weak pointer.
  // shared_from_this needs the outline to be owned by a shared_ptr already.
  std::weak_ptr<OVLOutlineView> weak = std::static_pointer_cast<OVLOutlineView>(shared_from_this());
  Transaction::begin();
  Transaction::set_disable_actions(true);
  Transaction::set_completion_block([weak] {
    if (auto outline = weak.lock()) outline->layout_rows(false, false);
  });
  operation(row);
  Transaction::commit();
}

void OVLOutlineView::collapse_row(std::int64_t row) {
  in_transaction([this](std::int64_t r) { collapse_internal(r); }, row);
}

void OVLOutlineView::expand_row(std::int64_t row) {
  in_transaction([this](std::int64_t r) { expand_internal(r); }, row);
}

void OVLOutlineView::collapse_internal(std::int64_t r) {
  if (r < 0 || r >= static_cast<std::int64_t>(visible_nodes.size())) return;
  // A copy of the pointer, not a reference, because update_visible_nodes clears the vector further
  // down.
  const auto node = visible_nodes[static_cast<std::size_t>(r)];
  node->expanded = false;
  // The shown descendants follow the node directly, each deeper than it.
  const auto count = static_cast<std::int64_t>(visible_nodes.size());
  // Counts until the first node that is no deeper. With r = 1 and indents 1, 2, 3, 2, 1 from there
  // on, n becomes 3 and rows 2 to 4 disappear.
  std::int64_t n = 0;
  while (r + n + 1 < count && visible_nodes[static_cast<std::size_t>(r + n + 1)]->indent > node->indent) ++n;
  if (n == 0) return;

  // Both lists are collected while the layers still carry their old numbers. After renumbering, a
  // row from below could be mistaken for a hidden one.
  const RowList hidden = layers_of_rows(r + 1, r + n);
  const RowList below = layers_of_rows(r + n + 1, count - 1);
  for (const auto& view : below) view->set_row(view->row() - n);
  update_visible_nodes();
  place_at_rows(below);
  update_table_height();
  // The hidden layers stay in row_views, numbered −1 and transparent, parked at the place just
  // below the collapsed row.
  for (const auto& view : hidden) {
    view->set_row(-1);
    view->set_opacity(0);
    view->set_position({view->position().x, row_height * static_cast<double>(r + 1) + row_height / 2});
  }
}

void OVLOutlineView::expand_internal(std::int64_t r) {
  log_verbose("expand_internal " + std::to_string(r));
  if (r < 0 || r >= static_cast<std::int64_t>(visible_nodes.size())) return;
  const auto node = visible_nodes[static_cast<std::size_t>(r)];
  node->expanded = true;
  const auto count = static_cast<std::int64_t>(visible_nodes.size());
  // As in collapse_internal, the layers below are looked up by their old numbers, before the list
  // grows.
  const RowList below = layers_of_rows(r + 1, count - 1);
  update_visible_nodes();
  // The nodes that appear: its children, and below each expanded child its own.
  const std::int64_t n = static_cast<std::int64_t>(visible_nodes.size()) - count;
  // A node that was already expanded, or has no children, adds nothing. With three children, one
  // of them expanded with two of its own, n is 5; a collapsed child's subtree stays out.
  if (n <= 0) return;
  // The old layers give up rows r + 1 to r + n before layers for those rows are requested, so two
  // layers do not claim one number.
  for (const auto& view : below) view->set_row(view->row() + n);

  auto delegate = outline_delegatex.lock();
  const double width = frame().width();
  RowList appeared;
  for (std::int64_t k = r + 1; k <= r + n; ++k) {
    auto view = delegate ? delegate->row_view_for_row(*this, k) : get_unused_row(k);
    if (!view) continue;
    view->reload_content();
    view->set_bounds({0, 0, width, row_height});
    appeared.push_back(view);
  }
  for (const auto& view : appeared) {
    // A reused layer may still be listed in row_views and attached to the document, so each is
    // added only where it is absent.
    if (std::find(row_views.begin(), row_views.end(), view) == row_views.end()) row_views.push_back(view);
    if (!dynamic_cast<OVLView*>(view->superlayer())) scroll_view->document->add_sub_view(view);
  }
  update_table_height();
  place_at_rows(below);
  for (const auto& view : appeared) {
    view->set_position({width / 2, row_height * static_cast<double>(view->row()) + row_height / 2});
    // Undoes the zero opacity that a collapse may have left on a reused layer.
    view->set_opacity(1);
  }
}

// ---- The table's operations ---------------------------------------------------------------------

void OVLOutlineView::reload_data() {
  // The tree must be rebuilt first, because delegate_number_of_rows and the row layers are
  // answered from visible_nodes.
  build_tree();
  OVLTableView::reload_data();
}

std::int64_t OVLOutlineView::delegate_number_of_rows() { return static_cast<std::int64_t>(visible_nodes.size()); }

std::shared_ptr<OVLRowView> OVLOutlineView::delegate_row_view(std::int64_t row) {
  if (auto delegate = outline_delegatex.lock()) return delegate->row_view_for_row(*this, row);
  // A layer from the pool knows its row, so the next layout finds it instead of making another.
  return get_unused_row(row);
}

std::shared_ptr<OVLRowView> OVLOutlineView::make_row_view() {
  std::shared_ptr<OVLRowView> view;
  if (auto delegate = outline_delegatex.lock()) view = delegate->new_row_view(*this);
  return view ? view : OVLView::make<OVLOutlineRowView>();
}

void OVLOutlineView::select_with_event(std::int64_t row, const OVLEvent*, int) {
  if (row < 0 || row >= static_cast<std::int64_t>(visible_nodes.size())) return;
  const auto node = visible_nodes[static_cast<std::size_t>(row)];
  log_verbose("ttx " + node->description());
  OVLTableView::select_with_event(row, nullptr, 0);
  if (!node->collapsable) return;
  const auto band = visible_row_indexes(click_band_overscan);
  const auto in_band = [&](std::int64_t r) { return !band.empty() && r >= band.front() && r <= band.back(); };
  // Expanding takes layers from this pool, so it is refilled with those outside the band only;
  // layers at or near the visible rows keep their content. With an empty band every layer goes
  // into the pool.
  unused_row_views.clear();
  for (const auto& view : row_views) {
    if (!in_band(view->row())) unused_row_views.push_back(view);
  }
  if (node->expanded) {
    collapse_row(row);
  } else {
    expand_row(row);
  }
}

bool OVLOutlineView::ask_should_select(std::int64_t row, bool flag) {
  auto delegate = outline_delegatex.lock();
  return !delegate || delegate->should_select_row(*this, row, flag);
}

void OVLOutlineView::notify_selection(std::int64_t row, bool selected, bool by_user) {
  if (auto delegate = outline_delegatex.lock()) delegate->did_change_selection(*this, row, selected, by_user);
}

void OVLOutlineView::notify_right_click(std::int64_t row, const OVLEvent& event) {
  if (auto delegate = outline_delegatex.lock()) delegate->did_right_click_row(*this, row, event);
}

void OVLOutlineView::notify_rows_laid_out(const std::vector<std::shared_ptr<OVLRowView>>& rows) {
  if (auto delegate = outline_delegatex.lock()) delegate->did_layout_rows(*this, rows);
}
