// One row of a table: a layer as wide as the table and one row tall, holding an optional action
// layer (behind) and cell layer (in front) that fill it. It passes every hook on to them in fixed
// orders: set-up to the action layer first; the swipe hooks and the swipe looks to the cell
// first; re-centring re-centres the action layer, lets it reset, then re-centres the cell.
#pragma once

#include "Toolkit/Table/OVLBaseRowView.h"
#include "Toolkit/Table/OVLCellView.h"
#include "Toolkit/Table/OVLRowActionView.h"

class OVLRowView : public OVLBaseRowView {
 public:
  std::shared_ptr<OVLRowActionView> action_view;
  std::shared_ptr<OVLCellView> cell_view;

  // Also the row of the action and cell layers.
  void set_row(std::int64_t row) override;
  // The table of the row and of its action and cell layers.
  void set_table(const std::shared_ptr<OVLTableView>& owner);

  // Its own flag, the action layer's field (no hook), the cell layer's hook.
  void set_selected(bool flag) override;
  void setup_row() override;
  // The object of the row and of both layers (fields only).
  void set_object(std::any value) override;
  void reset_position() override;
  void reload_content() override;
  bool is_bulk_swipe(const OVLEvent& event) override;
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& actions) override;
  void swipe_moved(bool armed, bool toward_left) override;
  void swipe_completed(bool toward_left) override;
  void swipe_cancelled() override;
  void set_animating(bool flag) override;
  void reset_swipe() override;
};
