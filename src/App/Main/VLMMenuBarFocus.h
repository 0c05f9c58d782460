// The menus of a window's menu bar (opened with F10 or a click) take the window's keyboard focus;
// once such a menu closes, GTK leaves the focus on a widget of the closed menu, where no key
// reaches anything (no shortcut, no accelerator). This gives the focus back to the widget that
// had it before the menu opened. Main thread only.
#pragma once

namespace Gtk {
class Window;
}

namespace VLMMenuBarFocus {

// Watches the window's focus for the rest of its life (once per window).
void watch(Gtk::Window& window);

}  // namespace VLMMenuBarFocus
