// The desktop's light or dark appearance. Once the application installs its one answer (the
// appearance watcher's flag), every reader gets that; before, GTK's settings decide (the theme
// rule below). Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace nova::ui {

// The installed answer; without one, gtk_theme_is_dark.
bool desktop_is_dark();
// Installs the process-wide answer (empty: GTK's settings again).
void set_desktop_appearance_answer(std::function<bool()> answer);
// GTK's settings: the application's prefer-dark setting, or a theme whose name ends in "-dark"
// or ":dark" (false before GTK has a display).
bool gtk_theme_is_dark();
// The theme name's half of that rule.
bool gtk_theme_name_is_dark();
// Sets gtk-application-prefer-dark-theme so GTK's own widgets follow (nothing without a display).
void set_gtk_prefers_dark(bool dark);

// Calls `changed` after each change of the settings that decide the appearance, until the
// returned watch is dropped.
class AppearanceWatch {
 public:
  virtual ~AppearanceWatch() = default;
};
std::unique_ptr<AppearanceWatch> watch_desktop_appearance(std::function<void()> changed);

}  // namespace nova::ui
