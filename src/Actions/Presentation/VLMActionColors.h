// The colours action looks are given in: the named colours of the desktop convention the looks
// were drawn up in, and hues at full saturation and brightness.
#pragma once

#include <gdkmm/rgba.h>

namespace vlm_action_color {

Gdk::RGBA gray();        // white level 0.5
Gdk::RGBA light_gray();  // white level 2/3
Gdk::RGBA white();
Gdk::RGBA yellow();
Gdk::RGBA red();
// The hue (degrees) with saturation, brightness and alpha 1.
Gdk::RGBA hue(double degrees);

}  // namespace vlm_action_color
