/*
 * Hands the window's X11 id to ImageMagick's import, waits for it to end and checks its result;
 * built without X11 support, it just returns false.
 */
#include "Platform/UI/WindowScreenshot.h"

#include <gtkmm/window.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/x11/gdkx.h>
#endif

#include <string>

namespace nova::ui {

bool save_window_screenshot(Gtk::Window& window, const std::filesystem::path& file) {
#ifdef GDK_WINDOWING_X11
  // There is no surface before the window is realized.
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window.gobj()));
  if (!surface || !GDK_IS_X11_SURFACE(surface)) return false;
  const std::string id = std::to_string(gdk_x11_surface_get_xid(surface));
  const std::string target = file.string();
  const char* argv[] = {"import", "-window", id.c_str(), target.c_str(), nullptr};
  int status = 0;
  // Blocks the calling thread until import exits. No shell is involved, so a path with spaces
  // needs no quoting.
  if (!g_spawn_sync(nullptr, const_cast<char**>(argv), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, nullptr,
                    &status, nullptr)) {
    return false;
  }
  return g_spawn_check_wait_status(status, nullptr) && std::filesystem::exists(file);
#else
  (void)window;
  (void)file;
  return false;
#endif
}

}  // namespace nova::ui
