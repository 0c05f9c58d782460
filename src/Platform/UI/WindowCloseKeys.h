// Keys that close a window as its close button does (GTK's "window.close": the window's close
// request runs, so a window that asks before closing still asks). Main thread only.
#pragma once

namespace Gtk {
class Window;
}

namespace nova::ui {

// Control+W closes the window, wherever its focus is (no text field gives that key a meaning).
void close_with_control_w(Gtk::Window& window);

// Escape closes the window (a sheet or a dialog), once the focus widget has let the key go: a
// field that uses Escape itself (closing its pop-up) keeps it.
void close_with_escape(Gtk::Window& window);

}  // namespace nova::ui
