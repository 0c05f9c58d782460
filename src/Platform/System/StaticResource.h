// Loading a resource bundle compiled in with glib-compile-resources --manual-register.
//
// GLib loads registered bundles lazily, in whichever thread asks for any resource first; while
// that thread is still loading them, a second thread asking for its bundle is answered null
// for a moment (and looking a path up finds nothing). load_static_resource waits out that
// moment, so a bundle is never used before it is loaded. Any thread.
#pragma once

#include <gio/gio.h>

#include <thread>

namespace nova {

inline GResource* load_static_resource(void (*register_resource)(), GResource* (*get_resource)()) {
  register_resource();
  GResource* loaded = get_resource();
  while (loaded == nullptr) {
    std::this_thread::yield();
    loaded = get_resource();
  }
  return loaded;
}

}  // namespace nova
