// The making of the viewer's page views. Every view is sealed: the page's markup runs no script
// (script elements, handler attributes and javascript: URLs stay dead), the page functions
// ("vlm_…") and the listeners of our page script run in a script world of their own, the only
// one with the "msg" and "log" handlers; file URLs read nothing; the network session is
// ephemeral, one for all the page views, which share one web process (WebViewGroup.h); loads are restricted per page (VLMDetailWKWebView::load_page: nothing but the
// render scheme and images, so no link's "ping" leaves either);
// and every file of the render scheme comes with a Content-Security-Policy header that forbids
// scripts, frames, objects, forms, base changes and connections (each page's own policy narrows
// it further). The render folder is registered with the scheme here. Main thread only.
#pragma once

#include "Viewer/Page/VLMDetailWKWebView.h"

#include <gdk/gdk.h>
#include <gtkmm/widget.h>

#include <memory>
#include <string>

class VLMDetailPageDelegate;

struct VLMDetailWebViewMaker {
  // A new page view whose navigations and script messages go to the delegate (held weakly),
  // with the current appearance; not yet placed anywhere.
  static std::unique_ptr<VLMDetailWKWebView> make_web_view(std::weak_ptr<VLMDetailPageDelegate> delegate);
  // Behind the page: white in the light appearance, in the dark one the colour the window paints
  // behind the pane (dark_page_background), opaque in both.
  static void apply_web_view_appearance(VLMDetailWKWebView& view, bool dark);
  // The theme's window background as the widget's style finds it now, opaque (a dark grey when
  // the theme names none).
  static GdkRGBA dark_page_background(Gtk::Widget& widget);

  // The script world of our page scripts, the render scheme's key of the render folder, the
  // policy header, and the page script's resource.
  static constexpr const char* script_world = "nova-viewer";
  static constexpr const char* render_key = "viewer";
  static constexpr const char* page_script = "ViewerPage.js";
  static const std::string& render_policy();
};
