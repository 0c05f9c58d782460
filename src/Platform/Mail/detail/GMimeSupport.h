// GMime set-up shared by the MIME wrappers.
#pragma once

#include <gmime/gmime.h>

#include <memory>

namespace nova::mail::detail {

// Initialises GMime once per process.
void ensure_gmime();

// Shares a GObject: takes a new reference and drops it with the last copy.
template <class T>
std::shared_ptr<T> share_gobject(T* object) {
  if (!object) return nullptr;
  g_object_ref(object);
  return std::shared_ptr<T>(object, [](T* o) { g_object_unref(o); });
}

// Adopts a reference the caller already owns.
template <class T>
std::shared_ptr<T> adopt_gobject(T* object) {
  if (!object) return nullptr;
  return std::shared_ptr<T>(object, [](T* o) { g_object_unref(o); });
}

}  // namespace nova::mail::detail
