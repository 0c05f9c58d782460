// A stand-in for the widget that shows a layer tree: tests say whether it is mapped, which
// scale and appearance its window has and whether it is being resized, and count what the layers
// told it.
#pragma once

#include "Platform/Layer/Host.h"

#include <optional>

namespace nova::test {

class FakeLayerHost : public nova::layer::Host {
 public:
  bool mapped = true;
  std::optional<double> scale = 1.0;  // none: in no window
  bool dark = false;
  bool live_resize = false;
  int animations_started_count = 0;
  int redraws = 0;

  bool is_mapped() const override { return mapped; }
  std::optional<double> window_scale() const override { return scale; }
  bool dark_appearance() const override { return dark; }
  bool in_live_resize() const override { return live_resize; }
  void animations_started() override { ++animations_started_count; }
  void needs_display() override { ++redraws; }
};

}  // namespace nova::test
