// The shared colour palette that rows, banners and buttons draw with, in a light and a dark
// version. Once connected to the appearance watcher it applies the matching palette and swaps
// it on every "dark_mode_changed_noty"; readers take a field's current colour when they draw.
// subjectUnselected keeps its first value for the life of the process. Main thread only.
#pragma once

#include "Core/Utilities/Color.h"
#include "Platform/Dispatch/NotificationCenter.h"

class VLMDarkModeProtocol;

class VLMColorManager {
 public:
  static VLMColorManager& shared();
  VLMColorManager();

  // Where the palette reads the flag; set by connect.
  VLMDarkModeProtocol* dark = nullptr;
  // Main text colour.
  nova::Color subject = nova::Color::grey(1);
  // Row background.
  nova::Color folder_background = nova::Color::rgba(1, 0.5, 0);
  // Secondary text colour; never changed.
  nova::Color subjectUnselected = nova::Color::hsb(0.975, 0, 0.5);
  // Accent colour, the same in both palettes.
  nova::Color accent = nova::Color::rgba(0.9375, 0, 0.15625);

  void set_light_palette();
  void set_dark_palette();
  // The palette that matches `dark`'s answer (light without one).
  void dark_mode_color_changed();
  // The start-up wiring: `dark` set, the matching palette applied, then registered for
  // "dark_mode_changed_noty" (any object). Connecting again replaces the registration.
  void connect(VLMDarkModeProtocol& source);

 private:
  nova::ObserverToken observation_;
};
