// The application's accelerators for windows that are not the application's own. GTK runs an
// application's accelerators only in the windows added to it; a window of ours that is kept
// apart (so that it does not change the application's life or its active window) reads the
// accelerators here and runs the action as GTK would: on an exact match of the key, ahead of the
// focus widget, and only while the action is enabled (a disabled action leaves the key to the
// widgets). Only the application's own actions ("app.") are run this way: the window and widget
// actions an accelerator may name ("win.", "window.") belong to the windows that have them.
// Main thread only.
#pragma once

#include <gdk/gdk.h>

#include <string>
#include <vector>

namespace Gtk {
class Application;
}

namespace nova::ui {

// The detailed names of the application's "app." actions that have the key event as one of
// their accelerators, in the application's order.
std::vector<std::string> application_accel_actions(Gtk::Application& application, GdkEvent* key_event);

// Runs the first enabled action of those (with its target); true when one ran.
bool activate_application_accel(Gtk::Application& application, GdkEvent* key_event);

}  // namespace nova::ui
