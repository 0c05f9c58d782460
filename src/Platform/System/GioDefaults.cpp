#include "Platform/System/GioDefaults.h"

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>

namespace nova {

void make_gio_defaults() {
  // Each call loads the modules of its extension point and keeps the default it made: the
  // objects belong to GIO, not to the caller.
  g_settings_backend_get_default();
  g_proxy_resolver_get_default();
  g_network_monitor_get_default();
  g_tls_backend_get_default();
}

}  // namespace nova
