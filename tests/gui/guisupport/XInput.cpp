#include "guisupport/XInput.h"

#include <gtkmm/widget.h>
// After gtkmm: Xlib's macros clash with its names.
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

bool focus_window(Gtk::Widget& widget) {
  auto point = x_point(widget, 0, 0);
  return point && xdotool({"windowfocus", "--sync", std::to_string(point->window)});
}

bool click_at(Gtk::Widget& widget, double x, double y, int button) {
  auto point = x_point(widget, x, y);
  return point && xdotool({"mousemove", "--sync", "--window", std::to_string(point->window), std::to_string(point->x),
                           std::to_string(point->y), "click", std::to_string(button)});
}

bool move_pointer_to(Gtk::Widget& widget, double x, double y) {
  auto point = x_point(widget, x, y);
  return point && xdotool({"mousemove", "--sync", "--window", std::to_string(point->window), std::to_string(point->x),
                           std::to_string(point->y)});
}

bool press_button_at(Gtk::Widget& widget, double x, double y, int button) {
  return move_pointer_to(widget, x, y) && xdotool({"mousedown", std::to_string(button)});
}

bool release_button(int button) { return xdotool({"mouseup", std::to_string(button)}); }

bool press_key(const std::string& key) { return xdotool({"key", key}); }

}  // namespace nova::test
