// What one layer draws of itself, apart from its sublayers, as render nodes in the layer's own
// space (its top-left corner at the origin): below the sublayers its background (rounded by the
// corner radius), picture, text, gradient or drawing; above them its border. Main thread only.
#pragma once

#include "Platform/Layer/Geometry.h"
#include "Platform/Layer/Rgba.h"

#include <cstdint>

typedef struct _GskRenderNode GskRenderNode;

namespace nova::layer {

class Layer;

// The values a layer's own nodes are made from: two equal looks draw the same.
struct LayerLook {
  std::uint64_t revision = 0;
  Size size;
  double opacity = 1;
  Rgba background;
  Rgba border_color;
  double border_width = 0;
  double corner_radius = 0;
  Rgba foreground;  // text layers
  bool masks_to_bounds = false;

  friend bool operator==(const LayerLook&, const LayerLook&) = default;
};

// The look as drawn now (animations included).
LayerLook look_of(const Layer& layer);

// The node below the sublayers, or null when the layer draws nothing there (the caller owns it).
GskRenderNode* make_below_node(const Layer& layer, const LayerLook& look);
// The border node, or null without a visible border (the caller owns it).
GskRenderNode* make_border_node(const LayerLook& look);

}  // namespace nova::layer
