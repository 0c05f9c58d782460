// Lays out sublayers from their constraints (Constraint.h). Per sublayer and axis, the
// constrained attributes fix the frame: a size, or two of min, mid and max, give the extent; min,
// else mid, else max gives the place; what no constraint fixes keeps its current value. Siblings
// named as sources are placed first (in a cycle, a sibling not placed yet is read where it is). When
// one attribute is constrained twice, the later constraint wins; a source name that names no
// sibling makes its constraint do nothing.
#pragma once

#include "Platform/Layer/LayoutManager.h"

namespace nova::layer {

class ConstraintLayoutManager final : public LayoutManager {
 public:
  void layout_sublayers(Layer& layer) override;
};

}  // namespace nova::layer
