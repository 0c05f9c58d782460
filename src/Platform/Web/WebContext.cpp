/*
 * Hands out WebKit's default context from a static whose initialiser sets the cache model before
 * the first caller gets it.
 */
#include "Platform/Web/WebContext.h"

#include <webkit/webkit.h>

namespace nova::web {

WebKitWebContext* prepared_web_context() {
  static WebKitWebContext* const context = [] {
    WebKitWebContext* made = webkit_web_context_get_default();
    webkit_web_context_set_cache_model(made, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return made;
  }();
  return context;
}

}  // namespace nova::web
