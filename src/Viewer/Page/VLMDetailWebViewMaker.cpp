#include "Viewer/Page/VLMDetailWebViewMaker.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Utilities/VLMDarkModeActive.h"
#include "Platform/Web/RenderFolders.h"
#include "Platform/Web/RenderScheme.h"
#include "Platform/Web/WebViewGroup.h"
#include "Viewer/Html/VLMRenderPolicy.h"
#include "Viewer/Html/VLMResourceSource.h"
#include "Viewer/Page/VLMDetailNavigationPolicy.h"
#include "Viewer/Page/VLMDetailPageDelegate.h"
#include "Viewer/Page/VLMDetailScriptEntry.h"

#include <gtk/gtk.h>

#include <exception>

namespace {

// The page script of the bundle, read once; empty (logged) when it is missing.
const std::string& viewer_page_script() {
  static const std::string script = [] {
    try {
      if (auto text = vlm_bundle_resources()->read(VLMDetailWebViewMaker::page_script)) return *text;
      std::string line = "missing page script ";
      line += VLMDetailWebViewMaker::page_script;
      log_error(line);
    } catch (const std::exception& error) {
      log_error(std::string("cannot read page script ") + error.what());
    }
    return std::string();
  }();
  return script;
}

// The pool's views share one ephemeral session and one web process, apart from every other
// view of the program. Made once and kept to the end: the views may outlive any owner of ours.
const std::shared_ptr<nova::web::WebViewGroup>& page_view_group() {
  static const auto* group = new std::shared_ptr<nova::web::WebViewGroup>(nova::web::WebViewGroup::make_ephemeral());
  return *group;
}

void register_render_folder() {
  nova::web::install_render_scheme();
  const auto& render = VLMConfig::shared().app_render_path;
  if (render && !nova::web::RenderFolders::shared().add(VLMDetailWebViewMaker::render_key, *render)) {
    log_error("cannot register the render folder " + *render);
  }
}

}  // namespace

const std::string& VLMDetailWebViewMaker::render_policy() { return vlm_render_policy(); }

std::unique_ptr<VLMDetailWKWebView> VLMDetailWebViewMaker::make_web_view(std::weak_ptr<VLMDetailPageDelegate> delegate) {
  register_render_folder();
  nova::web::WebViewOptions options;
  options.group = page_view_group();
  options.render = true;
  options.javascript_markup = false;
  options.script_world = script_world;
  options.render_policy = render_policy();
  auto view = std::make_unique<VLMDetailWKWebView>(options);

  for (const char* name : {VLMDetailScriptEntry::command_handler, VLMDetailScriptEntry::log_handler}) {
    view->add_script_message_handler(name, [delegate, name = std::string(name)](const std::string& body) {
      auto strong = delegate.lock();
      VLMDetailScriptEntry::receive(name, body, strong.get());
    });
  }
  if (const std::string& script = viewer_page_script(); !script.empty()) {
    view->add_user_script(script, nova::web::WebView::ScriptTime::document_end);
  }
  VLMDetailWKWebView* raw = view.get();
  view->set_navigation_policy([delegate, raw](const nova::web::NavigationRequest& request) {
    auto strong = delegate.lock();
    return VLMDetailNavigationPolicy::decide(request, raw->page_url(), strong.get());
  });
  view->set_context_menu_filter([](WebKitContextMenu* menu) {
    using A = nova::web::WebView::MenuAction;
    nova::web::WebView::remove_menu_actions(
        menu, {A::open_link_in_new_window, A::download_link, A::copy_link, A::open_image_in_new_window,
               A::download_image, A::open_frame_in_new_window, A::open_video_in_new_window, A::open_audio_in_new_window,
               A::download_video, A::download_audio, A::go_back, A::stop, A::reload});
  });
  apply_web_view_appearance(*view, dark_mode_active());
  return view;
}

GdkRGBA VLMDetailWebViewMaker::dark_page_background(Gtk::Widget& widget) {
  // What the window paints behind the pane in the theme now in force.
  GdkRGBA colour{};
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkStyleContext* style = gtk_widget_get_style_context(widget.gobj());
  const bool found = gtk_style_context_lookup_color(style, "window_bg_color", &colour) ||
                     gtk_style_context_lookup_color(style, "theme_bg_color", &colour);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!found) colour = GdkRGBA{0.141f, 0.141f, 0.141f, 1.0f};
  colour.alpha = 1.0f;
  return colour;
}

void VLMDetailWebViewMaker::apply_web_view_appearance(VLMDetailWKWebView& view, bool dark) {
  if (dark) {
    // Never clear: a web view with a see-through background keeps what it drew of the pages it
    // showed before wherever the new page paints nothing, and two threads show on top of each
    // other. The page's own dark body stays clear; the view paints the window's colour under it.
    const GdkRGBA colour = dark_page_background(view.widget());
    view.set_background(colour.red, colour.green, colour.blue, 1);
  } else {
    view.set_background(1, 1, 1, 1);
  }
}
