// Autoresizing masks: how a sublayer follows when its superlayer's size changes. The flexible
// parts of each axis share the change in proportion to their sizes (equally when all are 0); the
// other parts keep their lengths. With y growing downward, the min y margin is the top one.
// Applied at once when the superlayer's bounds change size, so before its constraint layout.
#pragma once

#include "Platform/Layer/Geometry.h"

namespace nova::layer {

enum AutoresizingMask : unsigned {
  autoresize_none = 0,
  autoresize_min_x_margin = 1,   // flexible left margin
  autoresize_width = 2,          // flexible width
  autoresize_max_x_margin = 4,   // flexible right margin
  autoresize_min_y_margin = 8,   // flexible top margin
  autoresize_height = 16,        // flexible height
  autoresize_max_y_margin = 32,  // flexible bottom margin
};

// The frame of a sublayer with `mask` after its superlayer's bounds went from `old_bounds` to
// `new_bounds` (their sizes are what counts).
Rect autoresized_frame(const Rect& frame, unsigned mask, const Rect& old_bounds, const Rect& new_bounds);

}  // namespace nova::layer
