/*
 * Stores the gradient's colours and locations and works out one stop per colour.
 */
#include "Platform/Layer/GradientLayer.h"

#include "Platform/Layer/PropertyKeys.h"

namespace nova::layer {

void GradientLayer::set_colors(std::vector<Rgba> colors) { set_plain(colors_, std::move(colors), keys::colors); }

void GradientLayer::set_locations(std::vector<double> locations) {
  set_plain(locations_, std::move(locations), keys::locations);
}

std::vector<double> GradientLayer::stop_locations() const {
  // Locations whose count does not match the colours are ignored as a whole.
  if (locations_.size() == colors_.size()) return locations_;
  std::vector<double> even;
  for (std::size_t i = 0; i < colors_.size(); ++i) {
    // Three colours give 0, 0.5 and 1; a lone colour gets 0, avoiding a division by zero.
    even.push_back(colors_.size() == 1 ? 0.0 : static_cast<double>(i) / static_cast<double>(colors_.size() - 1));
  }
  return even;
}

}  // namespace nova::layer
