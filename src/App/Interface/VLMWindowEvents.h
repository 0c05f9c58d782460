// The input event a window is handling, as far as GTK lets one ask afterwards: once watched, a
// window remembers its last button press or key press and where the pointer was then (a key
// press with the pointer outside the window has no place). Menus that the keyboard asks for pop
// up there. Main thread only.
#pragma once

#include "App/Interface/VLMInterfaceEffects.h"

#include <optional>

namespace Gtk {
class Window;
}

struct VLMWindowEvent {
  // Where it happened in the window's coordinates; none for a key press with the pointer away.
  std::optional<VLMInterfacePoint> at;
};

class VLMWindowEvents {
 public:
  // Starts following the window's presses and key presses (capture phase; nothing is consumed).
  // A second call for the same window does nothing.
  static void watch(Gtk::Window& window);
  // Records a key press of a watched window now (for a key controller of its own that may end
  // the press before the watcher sees it).
  static void note_key_press(Gtk::Window& window);
  // The window's last press or key press; none when it is not watched or has had none.
  static std::optional<VLMWindowEvent> current(Gtk::Window& window);
};
