// Real input into windows on the session's X display: xdotool moves the pointer, clicks, types
// and turns the wheel through the XTEST extension, as a person would.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}

namespace nova::test {

// A point of a widget as the X server knows it: its window and the point in that window.
struct XPoint {
  unsigned long window = 0;
  int x = 0;
  int y = 0;
};

// Where the point (in the widget's coordinates) is on its X window; none before it is shown.
std::optional<XPoint> x_point(Gtk::Widget& widget, double x, double y);

// Runs xdotool with the arguments; true when it succeeded.
bool xdotool(const std::vector<std::string>& arguments);

// Gives the widget's window the keyboard focus (there is no window manager to do it).
bool focus_window(Gtk::Widget& widget);
// Moves the pointer to the point of the widget and clicks a button (1 primary, 3 secondary),
// `clicks` times (two a double click).
bool click_at(Gtk::Widget& widget, double x, double y, int button = 1, int clicks = 1);
// A drag in steps: the pointer to the point, the button held down, moves while held, the release.
bool press_button_at(Gtk::Widget& widget, double x, double y, int button = 1);
bool move_pointer_to(Gtk::Widget& widget, double x, double y);
bool release_button(int button = 1);
// Presses and releases a key (an X key name such as "a" or "Return").
bool press_key(const std::string& key);
// Caps Lock on or off on the X server: the lock key is pressed when the keyboard is not so
// already. True when the server's keyboard has the lock as asked.
bool set_caps_lock(bool on);

}  // namespace nova::test
