// What the transactions and the animation driver reach inside a layer (internal to the layer
// library).
#pragma once

#include "Platform/Layer/Layer.h"

namespace nova::layer::detail {

struct LayerAccess {
  static bool touched(const Layer& layer) { return layer.touched_; }
  static void set_touched(Layer& layer, bool touched) { layer.touched_ = touched; }
  // The layer's changes are committed: from now on they animate.
  static void mark_drawn(Layer& layer) {
    layer.drawn_ = true;
    layer.touched_ = false;
  }
  static bool layout_queued(const Layer& layer) { return layer.layout_queued_; }
  static void set_layout_queued(Layer& layer, bool queued) { layer.layout_queued_ = queued; }
  static void lay_out_if_needed(Layer& layer) { layer.lay_out_self_if_needed(); }
  static bool end_animations(Layer& layer, TimePoint now, bool all) { return layer.end_animations(now, all); }
  static std::optional<TimePoint> earliest_animation_end(const Layer& layer) {
    return layer.animations_.earliest_end();
  }
};

}  // namespace nova::layer::detail
