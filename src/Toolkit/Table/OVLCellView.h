// The front content layer of a row: it shows the row's object. Screens subclass it and override
// the hooks they need (set-up, re-rendering, selection, the swipe hooks).
#pragma once

#include "Toolkit/Table/OVLBaseRowView.h"

class OVLRowView;

class OVLCellView : public OVLBaseRowView {
 public:
  // The row that holds this layer.
  std::weak_ptr<OVLRowView> row_view;
};
