/*
 * Keeps the current palette in plain fields and rewrites them when the dark-mode flag changes.
 * connect applies the palette once, and the notification then repeats the same step.
 */
#include "Toolkit/Appearance/VLMColorManager.h"

#include "Toolkit/Appearance/VLMDarkModeProtocol.h"

VLMColorManager& VLMColorManager::shared() {
  static VLMColorManager* instance = new VLMColorManager();
  return *instance;
}

VLMColorManager::VLMColorManager() = default;

void VLMColorManager::set_light_palette() {
  // With saturation 0 the hue has no effect, so this is a grey of brightness 0.25.
  subject = nova::Color::hsb(0.5, 0, 0.25);
  folder_background = nova::Color::hsb(0, 0, 0.92);
  accent = nova::Color::hsb(0.975, 0.93, 0.95);
}

void VLMColorManager::set_dark_palette() {
  subject = nova::Color::hsb(0.975, 0, 0.7);
  folder_background = nova::Color::hsb(0, 0, 0.1);
  accent = nova::Color::hsb(0.975, 0.93, 0.95);
}

void VLMColorManager::dark_mode_color_changed() {
  if (dark && dark->current_darkmode()) {
    set_dark_palette();
  } else {
    set_light_palette();
  }
}

void VLMColorManager::connect(VLMDarkModeProtocol& source) {
  // Set before the palette is chosen, which reads it. Only a pointer is kept, so the source must
  // outlive its use here.
  dark = &source;
  dark_mode_color_changed();
  observation_ = nova::NotificationCenter::default_center().add_observer(
      "dark_mode_changed_noty", nullptr, [this](const nova::Notification&) { dark_mode_color_changed(); });
}
