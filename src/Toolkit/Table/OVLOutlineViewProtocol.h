// The delegate of an outline: the tree (children of an object, the object itself absent for the
// top level, and which nodes may collapse), the row layers, and what it hears of selection, right
// clicks and layouts. Every requirement gets the outline first; objects come back as the delegate
// gave them. Beyond the tree and the row layers each has the outline's own answer as default.
#pragma once

#include "Core/Operations/VLMValue.h"
#include "Toolkit/Layer/OVLEvent.h"

#include <cstdint>
#include <memory>
#include <vector>

class OVLOutlineView;
class OVLRowView;

class OVLOutlineViewProtocol {
 public:
  virtual ~OVLOutlineViewProtocol() = default;

  virtual std::int64_t number_of_children(OVLOutlineView&, const VLMValue& object) = 0;
  virtual VLMValue child_at_index(OVLOutlineView&, std::int64_t index, const VLMValue& parent) = 0;
  virtual bool is_collapsable(OVLOutlineView&, const VLMValue& /*object*/) { return false; }
  virtual void did_change_selection(OVLOutlineView&, std::int64_t /*row*/, bool /*selected*/, bool /*by_user*/) {}
  virtual bool should_select_row(OVLOutlineView&, std::int64_t /*row*/, bool /*flag*/) { return true; }
  // The row's layer, from OVLTableView::get_unused_row, showing the object of visible_nodes[row].
  virtual std::shared_ptr<OVLRowView> row_view_for_row(OVLOutlineView&, std::int64_t row) = 0;
  virtual void did_right_click_row(OVLOutlineView&, std::int64_t /*row*/, const OVLEvent&) {}
  // A new, empty row layer; null for an OVLOutlineRowView.
  virtual std::shared_ptr<OVLRowView> new_row_view(OVLOutlineView&) { return nullptr; }
  virtual void did_layout_rows(OVLOutlineView&, const std::vector<std::shared_ptr<OVLRowView>>& /*rows*/) {}
};
