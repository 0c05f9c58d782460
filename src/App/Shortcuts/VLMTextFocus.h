// Whether a key press belongs to text the user is editing, so that no single-key shortcut may take
// it: the focus of the active window (else the main window) is an editable widget (Gtk::Text, an
// entry, a text view), or lies inside the editor of a visible composer window (its body's web
// view), or the press goes to an open popover or menu. Main thread only.
#pragma once

namespace Gtk {
class Widget;
class Window;
}  // namespace Gtk
typedef struct _GdkEvent GdkEvent;

namespace VLMTextFocus {

// The widget or one of its ancestors edits text, is a composer's editor or is a popover.
bool takes_keys(Gtk::Widget* focus);
// The window that is active, else the main window; null without either.
Gtk::Window* active_window();
// The press (the event being delivered, may be null) and the active window's focus as above.
bool press_takes_keys(GdkEvent* event);

}  // namespace VLMTextFocus
