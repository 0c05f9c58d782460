// Whether a key press belongs to text the user is editing, so that no single-key shortcut may take
// it: the focus of the active window (else the main window) is an editable widget (Gtk::Text, an
// entry, a text view), or lies inside the composer's editor web view (which the composer makes
// known here), or the press goes to an open popover or menu. Main thread only.
#pragma once

#include <functional>

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk
typedef struct _GdkEvent GdkEvent;

namespace VLMTextFocus {

// Installs the composer's test of whether a widget is its editor web view (empty: none).
void set_editor_view_test(std::function<bool(Gtk::Widget&)> test);

// The widget or one of its ancestors edits text, is the editor web view or is a popover.
bool takes_keys(Gtk::Widget* focus);
// The window that is active, else the main window; null without either.
Gtk::Window* active_window();
// The press (the event being delivered, may be null) and the active window's focus as above.
bool press_takes_keys(GdkEvent* event);

}  // namespace VLMTextFocus
