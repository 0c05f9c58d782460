// Where the desktop's light or dark preference comes from. The desktop's source answers, in
// order: the override NOVA_COLOR_SCHEME=dark|light; the Settings portal's
// org.freedesktop.appearance "color-scheme" (1 is dark), read at start and followed through its
// SettingChanged signal; the GSettings key org.gnome.desktop.interface "color-scheme"
// ("prefer-dark") when that schema has the key, followed through its change signal; else a
// fallback answer given by the caller (the GTK theme rule), whose changes the caller follows.
// Main thread only: change handlers run on the default main context.
#pragma once

#include <functional>
#include <memory>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nova::system {

class ColorSchemeSource {
 public:
  virtual ~ColorSchemeSource() = default;
  // True when the desktop prefers the dark appearance now.
  virtual bool is_dark() = 0;
  // `changed` runs after each change the source follows (it may report the same answer again).
  virtual void set_changed_handler(std::function<void()> changed) = 0;
};

// The override's answer: "dark" or "light" (any case); nothing for any other text or none.
std::optional<bool> color_scheme_override(const char* value);
// The portal's value: 1 prefers dark; 0 (no preference), 2 (prefers light) and others are light.
bool portal_color_scheme_is_dark(std::uint32_t value);
// The GSettings value: "prefer-dark" is dark; "default", "prefer-light" and others are light.
bool gsettings_color_scheme_is_dark(std::string_view value);

// The desktop's source (see above); `fallback` answers when neither the portal nor the schema does.
std::unique_ptr<ColorSchemeSource> make_desktop_color_scheme_source(std::function<bool()> fallback);

}  // namespace nova::system
