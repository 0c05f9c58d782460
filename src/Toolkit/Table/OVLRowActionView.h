// The layer behind a row's cell that a horizontal swipe uncovers: it shows what the swipe will do.
// A subclass that shows the swipe looks keeps what set_swipe_actions gives it in swipe_actions.
#pragma once

#include "Toolkit/Table/OVLBaseRowView.h"
#include "Toolkit/Table/row_action_type.h"

class OVLRowView;

class OVLRowActionView : public OVLBaseRowView {
 public:
  // The row that holds this layer.
  std::weak_ptr<OVLRowView> row_view;
  // How the last swipe that ended on the row ended.
  row_action_type row_action = row_action_type::none;
  // The looks of the current swipe, or none.
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions;
};
