// A tree on top of the layer table: the delegate describes the tree (children of each object and
// which nodes may collapse), the outline keeps it as OVLTreeItem nodes, lists them depth first in
// full_nodes, and row i shows visible_nodes[i], the nodes every ancestor of which is expanded. A
// rebuild (reload_data, and nothing else) expands every node. A click on a collapsable node's row
// collapses or expands it at once, without animation: the rows below move up or down by the
// number of rows that disappear or appear, and the table lays its rows out again afterwards.
//
// The outline answers the table's questions itself and speaks only to its own delegate
// (outline_delegatex); it never uses the table's delegate. Make it with
// OVLView::make<OVLOutlineView>(). Main thread only.
#pragma once

#include "Toolkit/Table/OVLOutlineViewProtocol.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/OVLTreeItem.h"

#include <functional>
#include <memory>
#include <vector>

class OVLOutlineView : public OVLTableView {
 public:
  std::weak_ptr<OVLOutlineViewProtocol> outline_delegatex;
  // The invisible top of the tree.
  std::shared_ptr<OVLTreeItem> root = make_root();
  // Every node below the root: a node, then its whole subtree, then its next sibling.
  std::vector<std::shared_ptr<OVLTreeItem>> full_nodes;
  // The nodes shown, by row.
  std::vector<std::shared_ptr<OVLTreeItem>> visible_nodes;

  // The tree anew from the delegate, every node expanded; without a delegate the old tree stays.
  virtual void build_tree();
  // collapse_internal (row) inside in_transaction.
  virtual void collapse_row(std::int64_t row);
  // The node of the row collapses: the rows of its shown descendants get −1 and vanish, the rows
  // below move up by their count. A node without children only flips its flag.
  virtual void collapse_internal(std::int64_t row);
  // expand_internal (row) inside in_transaction.
  virtual void expand_row(std::int64_t row);
  // The node of the row expands: the rows below move down by the number of nodes that appear,
  // and those get layers from the delegate.
  virtual void expand_internal(std::int64_t row);
  // Runs the operation on the row in a transaction with actions disabled whose completion lays
  // the rows out again (without notifying or reloading).
  virtual void in_transaction(const std::function<void(std::int64_t)>& operation, std::int64_t row);

  // The table's operations, answered from the tree and the outline's delegate.
  void reload_data() override;
  std::int64_t delegate_number_of_rows() override;
  // The delegate's layer; without one a plain row layer from the reuse pool.
  std::shared_ptr<OVLRowView> delegate_row_view(std::int64_t row) override;
  // The delegate's new layer, else an OVLOutlineRowView; never with cell or action layers.
  std::shared_ptr<OVLRowView> make_row_view() override;
  // Selects the row as by code, then collapses or expands a collapsable node.
  void select_with_event(std::int64_t row, const OVLEvent* event, int mode) override;
  bool ask_should_select(std::int64_t row, bool flag) override;
  void notify_selection(std::int64_t row, bool selected, bool by_user) override;
  void notify_right_click(std::int64_t row, const OVLEvent& event) override;
  void notify_rows_laid_out(const std::vector<std::shared_ptr<OVLRowView>>& rows) override;

 protected:
  // The item's children from the delegate, appended to full_nodes, each followed at once by its
  // own subtree.
  void add_subtree(OVLOutlineViewProtocol& delegate, const std::shared_ptr<OVLTreeItem>& item);

 private:
  static std::shared_ptr<OVLTreeItem> make_root();
  // visible_nodes from full_nodes; number_of_rows follows.
  void update_visible_nodes();
  // The placed layers of rows first to last, in row order (rows without one are skipped).
  RowList layers_of_rows(std::int64_t first, std::int64_t last) const;
  // Puts each layer at the height of its row (x unchanged).
  void place_at_rows(const RowList& layers) const;
};
