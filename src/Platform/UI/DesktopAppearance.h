// The desktop's light or dark appearance as GTK's settings give it: the application's
// prefer-dark setting, or a theme whose name ends in "-dark" or ":dark". Main thread only.
#pragma once

#include <functional>
#include <memory>

namespace nova::ui {

// True when the desktop shows the dark appearance (false before GTK has a display).
bool desktop_is_dark();

// Calls `changed` after each change of the settings that decide the appearance, until the
// returned watch is dropped.
class AppearanceWatch {
 public:
  virtual ~AppearanceWatch() = default;
};
std::unique_ptr<AppearanceWatch> watch_desktop_appearance(std::function<void()> changed);

}  // namespace nova::ui
