#include "Platform/System/LauncherEntry.h"

namespace nova {
namespace {

// An object path element of the application id: what D-Bus does not allow becomes "_".
std::string path_element(const std::string& application_id) {
  std::string element = application_id.empty() ? std::string("_") : application_id;
  for (char& c : element) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!allowed) c = '_';
  }
  return element;
}

}  // namespace

LauncherEntry::LauncherEntry(const std::string& application_id)
    : app_uri_("application://" + application_id + ".desktop"),
      object_path_("/com/canonical/unity/launcherentry/" + path_element(application_id)) {}

void LauncherEntry::update(GDBusConnection* connection, int64_t count, bool count_visible) const {
  if (!connection) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count_visible));
  // A broadcast: a dock that is not there is no error worth telling.
  g_dbus_connection_emit_signal(connection, nullptr, object_path_.c_str(), interface_name, signal_name,
                                g_variant_new("(sa{sv})", app_uri_.c_str(), &properties), nullptr);
}

}  // namespace nova
