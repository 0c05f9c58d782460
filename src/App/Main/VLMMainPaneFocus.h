// F6 and Shift+F6 in the main window: the keyboard focus goes to the next (previous) pane of the
// window, in the order toolbar, folders sidebar, thread list, viewer and round again, landing
// on the pane's first control that takes the focus (its list, its page). Panes with nothing to
// focus are passed over. Main thread only.
#pragma once

#include <functional>
#include <vector>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk

namespace nova::app {

// Installs the two keys on the window; `panes` answers the window's panes in order (null
// entries are skipped).
void install_pane_keys(Gtk::Window& window, std::function<std::vector<Gtk::Widget*>()> panes);

// Moves the focus one pane forward or back; false when no pane took it.
bool focus_next_pane(Gtk::Window& window, const std::vector<Gtk::Widget*>& panes, bool forward);

}  // namespace nova::app
