// A layer filled with a vertical linear gradient: the colours run from the top of the bounds
// (location 0) to the bottom (location 1), at the given locations or, without them, evenly
// spaced.
#pragma once

#include "Platform/Layer/Layer.h"

#include <vector>

namespace nova::layer {

class GradientLayer : public Layer {
 public:
  static std::shared_ptr<GradientLayer> create() { return std::make_shared<GradientLayer>(); }

  const std::vector<Rgba>& colors() const { return colors_; }
  void set_colors(std::vector<Rgba> colors);
  // One location (0 to 1) per colour, or empty.
  const std::vector<double>& locations() const { return locations_; }
  void set_locations(std::vector<double> locations);
  // The location of each colour: the given ones when there is one per colour, else even steps.
  std::vector<double> stop_locations() const;

 private:
  std::vector<Rgba> colors_;
  std::vector<double> locations_;
};

}  // namespace nova::layer
