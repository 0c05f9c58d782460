/*
 * Guards g_mime_init with a once_flag, so concurrent first callers wait for it to finish.
 */
#include "Platform/Mail/detail/GMimeSupport.h"

#include <mutex>

namespace nova::mail::detail {

void ensure_gmime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

}  // namespace nova::mail::detail
