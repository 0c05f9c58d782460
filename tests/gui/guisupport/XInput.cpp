#include "guisupport/XInput.h"

#include "guisupport/GuiTest.h"

#include <gtkmm/widget.h>
// After gtkmm: Xlib's macros clash with its names.
#include <X11/XKBlib.h>
#include <gdk/x11/gdkx.h>
#include <gtk/gtk.h>

#include <cmath>

namespace nova::test {

std::optional<XPoint> x_point(Gtk::Widget& widget, double x, double y) {
  GtkNative* native = gtk_widget_get_native(widget.gobj());
  if (!native) return std::nullopt;
  GdkSurface* surface = gtk_native_get_surface(native);
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return std::nullopt;
  double in_native_x = 0;
  double in_native_y = 0;
  if (!gtk_widget_translate_coordinates(widget.gobj(), GTK_WIDGET(native), x, y, &in_native_x, &in_native_y)) {
    return std::nullopt;
  }
  double surface_x = 0;
  double surface_y = 0;
  gtk_native_get_surface_transform(native, &surface_x, &surface_y);
  return XPoint{gdk_x11_surface_get_xid(surface), static_cast<int>(std::lround(in_native_x + surface_x)),
                static_cast<int>(std::lround(in_native_y + surface_y))};
}

bool xdotool(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  std::string program = "xdotool";
  argv.push_back(program.data());
  std::vector<std::string> copies = arguments;
  for (auto& argument : copies) argv.push_back(argument.data());
  argv.push_back(nullptr);
  gint status = 0;
  GError* error = nullptr;
  bool ran = g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                          &status, &error);
  if (error) g_error_free(error);
  return ran && g_spawn_check_wait_status(status, nullptr);
}

namespace {

// xdotool's arguments that move the pointer onto the point, or none before the widget is shown.
// The pointer always moves, so that the window under it hears of it: when it stands there already
// (a window took the place of the one the last click went to), it steps aside first. xdotool's
// --sync waits for the pointer to move, up to fifteen seconds when it is already where it is sent.
std::optional<std::vector<std::string>> pointer_move(Gtk::Widget& widget, double x, double y) {
  auto point = x_point(widget, x, y);
  if (!point) return std::nullopt;
  Display* display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(widget.gobj()));
  const ::Window root = DefaultRootWindow(display);
  int target_x = 0;
  int target_y = 0;
  ::Window child = 0;
  if (!XTranslateCoordinates(display, point->window, root, point->x, point->y, &target_x, &target_y, &child)) {
    return std::nullopt;
  }
  std::vector<std::string> arguments;
  ::Window pointer_root = 0;
  int now_x = 0;
  int now_y = 0;
  int in_window_x = 0;
  int in_window_y = 0;
  unsigned int buttons = 0;
  if (XQueryPointer(display, root, &pointer_root, &child, &now_x, &now_y, &in_window_x, &in_window_y, &buttons) &&
      now_x == target_x && now_y == target_y) {
    const int aside = target_x > 0 ? target_x - 1 : target_x + 1;
    arguments = {"mousemove", "--sync", std::to_string(aside), std::to_string(target_y)};
  }
  arguments.insert(arguments.end(), {"mousemove", "--sync", std::to_string(target_x), std::to_string(target_y)});
  return arguments;
}

}  // namespace

bool focus_window(Gtk::Widget& widget) {
  auto point = x_point(widget, 0, 0);
  return point && xdotool({"windowfocus", "--sync", std::to_string(point->window)});
}

bool click_at(Gtk::Widget& widget, double x, double y, int button, int clicks) {
  auto arguments = pointer_move(widget, x, y);
  if (!arguments) return false;
  arguments->insert(arguments->end(), {"click", "--repeat", std::to_string(clicks), "--delay", "60", std::to_string(button)});
  return xdotool(*arguments);
}

bool move_pointer_to(Gtk::Widget& widget, double x, double y) {
  auto arguments = pointer_move(widget, x, y);
  return arguments && xdotool(*arguments);
}

bool press_button_at(Gtk::Widget& widget, double x, double y, int button) {
  return move_pointer_to(widget, x, y) && xdotool({"mousedown", std::to_string(button)});
}

bool release_button(int button) { return xdotool({"mouseup", std::to_string(button)}); }

bool press_key(const std::string& key) { return xdotool({"key", key}); }

namespace {

std::optional<bool> caps_locked() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return std::nullopt;
  XkbStateRec state{};
  if (XkbGetState(gdk_x11_display_get_xdisplay(display), XkbUseCoreKbd, &state) != Success) return std::nullopt;
  return (state.locked_mods & LockMask) != 0;
}

}  // namespace

bool set_caps_lock(bool on) {
  const auto locked = caps_locked();
  if (!locked) return false;
  if (*locked != on && !press_key("Caps_Lock")) return false;
  // The server takes xdotool's key in its own time.
  return wait_until([&] { return caps_locked() == on; });
}

}  // namespace nova::test
