// The desktop's appearance as layers without a host see it. Light until the application
// installs its answer (the windowed part of the toolkit reads GTK's settings); tests install
// their own.
#pragma once

#include <functional>

class OVLAppearance {
 public:
  // True when the desktop's current appearance is the dark one.
  static bool current_is_dark();
  // Installs the answer (empty: light again).
  static void set_current_provider(std::function<bool()> provider);
};
