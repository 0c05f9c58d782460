#include "App/Shortcuts/VLMTextFocus.h"

#include "Toolkit/Windows/VLMWindowQueries.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

namespace VLMTextFocus {

namespace {

std::function<bool(Gtk::Widget&)>& editor_view_test() {
  static auto* test = new std::function<bool(Gtk::Widget&)>();
  return *test;
}

}  // namespace

void set_editor_view_test(std::function<bool(Gtk::Widget&)> test) { editor_view_test() = std::move(test); }

bool takes_keys(Gtk::Widget* focus) {
  for (Gtk::Widget* widget = focus; widget; widget = widget->get_parent()) {
    GtkWidget* raw = widget->gobj();
    if (GTK_IS_EDITABLE(raw) || GTK_IS_TEXT_VIEW(raw) || GTK_IS_POPOVER(raw)) return true;
    if (editor_view_test() && editor_view_test()(*widget)) return true;
  }
  return false;
}

Gtk::Window* active_window() {
  for (Gtk::Window* window : Gtk::Window::list_toplevels()) {
    if (window->is_active()) return window;
  }
  return VLMWindowQueries::main_window();
}

bool press_takes_keys(GdkEvent* event) {
  if (event) {
    if (GdkSurface* surface = gdk_event_get_surface(event)) {
      if (GTK_IS_POPOVER(gtk_native_get_for_surface(surface))) return true;
    }
  }
  Gtk::Window* window = active_window();
  return window && takes_keys(window->get_focus());
}

}  // namespace VLMTextFocus
