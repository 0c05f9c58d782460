// Owners of what GLib hands over: an object reference, an error and a text, released with
// GLib's own calls when the owner goes.
#pragma once

#include <glib-object.h>

#include <memory>

namespace nova::glib {

struct ObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using ObjectPtr = std::unique_ptr<T, ObjectRelease>;

struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorRelease>;

struct TextRelease {
  void operator()(gchar* text) const { g_free(text); }
};
using TextPtr = std::unique_ptr<gchar, TextRelease>;

}  // namespace nova::glib
