/*
 * Sets the root layer's properties directly, without running OVLView's own setup_layer.
 */
#include "Toolkit/Layer/OVLHostView.h"

#include "Platform/Layer/Autoresizing.h"

void OVLHostView::setup_layer() {
  set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
  set_masks_to_bounds(true);
  set_contents_scale(2.0);
  disable_implicit_animation = true;
}
