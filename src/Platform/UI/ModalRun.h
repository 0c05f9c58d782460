// Application-modal windows without a nested main loop. `begin` makes a window modal for the
// whole application and shows it; the caller goes on at once and learns of the end through the
// `ended` callback: when something calls `stop`, or when the window is hidden or closed.
// Runs nest: `stop` ends the innermost. Escape in the window closes it as its close button
// would (the window's close request decides). Main thread only.
#pragma once

#include <functional>

namespace Gtk {
class Window;
}

namespace nova::ui {

class ModalRun {
 public:
  static void begin(Gtk::Window& window, std::function<void()> ended = {});
  // Ends the innermost run: its window stops being modal (it stays open) and `ended` runs.
  static void stop();
  static bool is_running();
  // The window of the innermost run, or null.
  static Gtk::Window* current_window();
};

}  // namespace nova::ui
