/*
 * Accepts only text that parses as an absolute URI, then passes it to the replacement launcher if
 * one is set, else to GIO's default application for it.
 */
#include "Platform/UI/UriLauncher.h"

#include <gio/gio.h>

#include <mutex>

namespace nova::ui {

namespace {

std::mutex g_mutex;
std::function<bool(const std::string&)> g_launcher;

bool launch_with_desktop(const std::string& uri) {
  GError* error = nullptr;
  const bool launched = g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error);
  if (error) g_error_free(error);
  return launched;
}

}  // namespace

bool open_uri(const std::string& uri) {
  if (!g_uri_is_valid(uri.c_str(), G_URI_FLAGS_NONE, nullptr)) return false;
  std::function<bool(const std::string&)> launcher;
  {
    // Copied under the lock but called after it: a launcher that itself calls set_uri_launcher
    // would otherwise deadlock on g_mutex.
    std::lock_guard lock(g_mutex);
    launcher = g_launcher;
  }
  return launcher ? launcher(uri) : launch_with_desktop(uri);
}

void set_uri_launcher(std::function<bool(const std::string&)> launcher) {
  std::lock_guard lock(g_mutex);
  g_launcher = std::move(launcher);
}

}  // namespace nova::ui
