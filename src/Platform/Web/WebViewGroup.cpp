/*
 * Keeps a group's views in the order they joined and holds the one reference to their shared
 * session, released with the group.
 */
#include "Platform/Web/WebViewGroup.h"

#include <webkit/webkit.h>

#include <algorithm>

namespace nova::web {

std::shared_ptr<WebViewGroup> WebViewGroup::make_ephemeral() {
  return std::shared_ptr<WebViewGroup>(new WebViewGroup(webkit_network_session_new_ephemeral()));
}

WebViewGroup::~WebViewGroup() {
  if (session_) g_object_unref(session_);
}

WebKitWebView* WebViewGroup::living_view() const { return views_.empty() ? nullptr : views_.front(); }

void WebViewGroup::join(WebKitWebView* view) {
  // Null and a view already listed are ignored, so joining twice keeps the view's place.
  if (view && std::find(views_.begin(), views_.end(), view) == views_.end()) views_.push_back(view);
}

void WebViewGroup::leave(WebKitWebView* view) { std::erase(views_, view); }

}  // namespace nova::web
