#include "Platform/System/AddressBook/ContactsApplication.h"

#include <glib.h>

#include <memory>

namespace nova {

bool open_contacts_application(const std::string& email) {
  std::unique_ptr<gchar, decltype(&g_free)> program(g_find_program_in_path("gnome-contacts"), g_free);
  if (!program) return false;
  // "--email=<address>" keeps an address that starts with "-" from being read as an option.
  const std::string option = "--email=" + email;
  gchar* argv[] = {program.get(), const_cast<gchar*>(option.c_str()), nullptr};
  GError* error = nullptr;
  const auto flags = GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL);
  const gboolean started = g_spawn_async(nullptr, argv, nullptr, flags, nullptr, nullptr, nullptr, &error);
  g_clear_error(&error);
  return started;
}

}  // namespace nova
