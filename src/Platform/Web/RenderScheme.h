// Serves the "nova-render" URI scheme (RenderFolders.h) to the web views that render Nova's own
// pages; every other view (the sign-in page, any view showing remote pages) gets a not-found
// error for each of its URLs.
#pragma once

#include <string>

typedef struct _WebKitWebView WebKitWebView;

namespace nova::web {

// Registers the scheme with WebKit's default web context (once; main thread; before the first
// page of the scheme is loaded). Pages of the scheme may fetch their sibling files; anything
// else gets a not-found error.
void install_render_scheme();

// The views the scheme answers (WebView does this for views made with `render`), each answer
// with the view's Content-Security-Policy header when one is given; a view is forbidden again
// before it goes away.
void allow_render_view(const WebKitWebView* view, const std::string& content_security_policy = {});
void forbid_render_view(const WebKitWebView* view);

}  // namespace nova::web
