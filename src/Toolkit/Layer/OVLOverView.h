// A layer that notes when the pointer enters and leaves it, once its owner asks for hover events
// (enable_hover): the hosting controller then sends it mouse_entered and mouse_exited.
#pragma once

#include "Toolkit/Layer/OVLView.h"

#include <functional>

class OVLOverView : public OVLView {
 public:
  // The pointer is over the layer.
  bool hovering = false;
  // Told every hover change, with the layer.
  std::function<void(OVLOverView&, bool)> hover_block;
  // The layer wants hover events.
  bool enable_hover = false;

  // hovering = flag, then hover_block.
  virtual void set_hovering(bool flag);

  bool accepts_mouse_over(const OVLEvent&) override { return enable_hover; }
  void mouse_entered(const OVLEvent&) override { set_hovering(true); }
  void mouse_exited(const OVLEvent&) override { set_hovering(false); }
};
