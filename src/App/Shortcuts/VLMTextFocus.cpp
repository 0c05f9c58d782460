/*
 * Decides whether a key press belongs to text. The surface the press was delivered to is checked
 * first, then the focus of the active window, walking up from the focused widget to its window.
 */
#include "App/Shortcuts/VLMTextFocus.h"

#include "Actions/Manager/VLMComposerContentController.h"
#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/Windows/VLMWindowQueries.h"

#include <gtk/gtk.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <vector>

namespace VLMTextFocus {

bool takes_keys(Gtk::Widget* focus) {
  if (!focus) return false;
  std::vector<Gtk::Widget*> editors;
  // Composer editors are collected by identity, because an editor need not be one of the GTK text
  // types tested below.
  for (const auto& composer : VLMWindowQueries::composer_view_controllers<VLMComposerContentController>()) {
    if (Gtk::Widget* editor = composer->editor_widget()) editors.push_back(editor);
  }
  // The focus often sits on an inner child, as with the text widget inside an entry, so every
  // ancestor is tested.
  for (Gtk::Widget* widget = focus; widget; widget = widget->get_parent()) {
    GtkWidget* raw = widget->gobj();
    if (GTK_IS_EDITABLE(raw) || GTK_IS_TEXT_VIEW(raw) || GTK_IS_POPOVER(raw)) return true;
    if (std::find(editors.begin(), editors.end(), widget) != editors.end()) return true;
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
    // An open popover has a surface of its own, so a press sent to it is recognised even if the
    // window's focus says otherwise.
    if (GdkSurface* surface = gdk_event_get_surface(event)) {
      if (GTK_IS_POPOVER(gtk_native_get_for_surface(surface))) return true;
    }
  }
  Gtk::Window* window = active_window();
  return window && takes_keys(window->get_focus());
}

}  // namespace VLMTextFocus
