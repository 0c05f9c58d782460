#include "Platform/UI/WindowDisposal.h"

#include <gtkmm/window.h>

namespace nova::ui {

void delete_window(Gtk::Window* window) {
  if (!window) return;
  if (!window->gobj()) {
    // GTK destroyed the window already (with its transient parent): only the wrapper is left.
    delete window;
    return;
  }
  window->hide();
  if (GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window->gobj()))) {
    const guint compute_size = g_signal_lookup("compute-size", GDK_TYPE_TOPLEVEL);
    if (compute_size && GDK_IS_TOPLEVEL(surface)) {
      g_signal_handlers_disconnect_matched(surface, GSignalMatchType(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_DATA),
                                           compute_size, 0, nullptr, nullptr, window->gobj());
    }
  }
  delete window;
}

}  // namespace nova::ui
