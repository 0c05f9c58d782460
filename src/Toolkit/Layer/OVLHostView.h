// The root layer of a hosted tree: it follows its superlayer's width and height, masks to its
// bounds and never animates implicitly. The hosting controller makes it with the host's bounds
// as frame, sets its nsview and calls set_nsview_recursively.
#pragma once

#include "Toolkit/Layer/OVLView.h"

class OVLHostView : public OVLView {
 public:
  void setup_layer() override;
};
