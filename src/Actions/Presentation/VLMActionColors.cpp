/*
 * Builds opaque GDK colours from components between 0 and 1, for named colours and for hues.
 */
#include "Actions/Presentation/VLMActionColors.h"

#include "Core/Utilities/Color.h"

namespace vlm_action_color {

namespace {
Gdk::RGBA rgba(double red, double green, double blue) {
  return Gdk::RGBA(static_cast<float>(red), static_cast<float>(green), static_cast<float>(blue), 1.0F);
}
}  // namespace

Gdk::RGBA gray() { return rgba(0.5, 0.5, 0.5); }
Gdk::RGBA light_gray() { return rgba(2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0); }
Gdk::RGBA white() { return rgba(1.0, 1.0, 1.0); }
Gdk::RGBA yellow() { return rgba(1.0, 1.0, 0.0); }
Gdk::RGBA red() { return rgba(1.0, 0.0, 0.0); }

Gdk::RGBA hue(double degrees) {
  // The division turns degrees into a fraction of the colour circle: 210 becomes about 0.583,
  // which gives red 0, green 0.5 and blue 1.
  const nova::Color color = nova::Color::hsb(degrees / 360.0, 1.0, 1.0);
  return rgba(color.red, color.green, color.blue);
}

}  // namespace vlm_action_color
