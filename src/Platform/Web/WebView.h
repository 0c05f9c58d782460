// A WebKitGTK web view for Nova's pages: script message handlers (the page posts JSON through
// window.webkit.messageHandlers.<name>.postMessage), page calls through evaluate_javascript, a
// navigation policy asked before every navigation, and an optional ephemeral network session
// (no cookie or site data of any other view is seen and nothing outlives the view) or a group's
// session and web process shared with the group's other views (WebViewGroup.h). File URLs
// never get access to other files. Tab and Shift+Tab go through the page's controls and on out of the
// view (WebViewFocus.h). Main thread only.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class Widget;
}
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitContextMenu WebKitContextMenu;

namespace nova::web {

class WebViewGroup;

struct WebViewOptions {
  bool ephemeral = false;  // its own ephemeral network session instead of the shared one
  // Shares the group's network session and web process with the group's other views
  // (WebViewGroup.h); `ephemeral` is then the group's.
  std::shared_ptr<WebViewGroup> group;
  bool javascript = true;
  bool render = false;  // shows Nova's own pages: the render scheme (RenderScheme.h) answers it
  // Scripts of the page's markup: script elements, event handler attributes, javascript: URLs.
  // Off, only the program's own scripts (user scripts and evaluated ones) run in the page.
  bool javascript_markup = true;
  // The script world of the program's scripts: message handlers are registered, user scripts
  // injected and scripts evaluated there, out of reach of the page's own scripts; empty: the
  // page's world.
  std::string script_world;
  // For a render view: the Content-Security-Policy header that every answer of the render
  // scheme carries (a page's own policy can only narrow it); empty: none.
  std::string render_policy;
};

// WebKit asks its navigation questions before anything is requested but does not say which
// frame navigates; so every request comes with `main_frame` false, meaning "some frame". The
// one exception is a navigation of the main frame that the view's load rules stopped (see
// LoadRules): it is put to the policy afterwards with `main_frame` true, and nothing of it loads
// whatever the policy answers.
struct NavigationRequest {
  enum class Type { link_clicked, form_submitted, back_forward, reload, form_resubmitted, other };
  std::optional<std::string> url;  // absent when the request has none
  Type type = Type::other;
  bool redirect = false;    // a server redirect of an earlier navigation
  bool new_window = false;  // the page asked for a new window
  bool user_gesture = false;
  bool main_frame = false;  // known to be the main frame's (stopped by the load rules)
};

// Loads the view refuses by frame, enforced by WebKit's content rules (which know the frame
// of each load, unlike the navigation questions). Prefixes are URLs as WebKit writes them:
// lower-case scheme and host, the port only when it is not the scheme's default, then at least
// the "/" of the path (for example "http://127.0.0.1:9004/").
struct LoadRules {
  // No frame loads anything from a URL beginning with one of these: no request leaves the view.
  // A navigation to one is not put to the policy beforehand; a main-frame one is afterwards.
  std::vector<std::string> held;
  // When not empty, the main frame takes its documents only from URLs beginning with one of
  // these; any other http, https or blob document of the main frame is stopped before it is
  // requested and put to the policy afterwards. Subframes are not restricted by this list.
  std::vector<std::string> main_frame;

  // When set, every load of every frame is blocked before it is requested (documents,
  // subresources, fetches) unless its URL begins with one of these prefixes; a prefix may let
  // only images through.
  struct Pass {
    std::string prefix;
    bool images_only = false;
  };
  std::optional<std::vector<Pass>> only;

  bool empty() const { return held.empty() && main_frame.empty() && !only; }
  // True when the rules stop a main-frame load of `url`.
  bool stops_main_frame(const std::string& url) const;
  // WebKit's content rule list for these rules (JSON).
  std::string content_rules() const;
};

enum class NavigationDecision { allow, cancel };

enum class LoadEvent { started, redirected, committed, finished };

class WebView {
 public:
  explicit WebView(WebViewOptions options = {});
  ~WebView();
  WebView(const WebView&) = delete;
  WebView& operator=(const WebView&) = delete;

  // The widget to put in a window; the view keeps it alive.
  Gtk::Widget& widget();
  WebKitWebView* native() const;
  bool is_ephemeral() const;

  // Replaces the view's load rules. The rules in force stay until the new ones are compiled and
  // in place, so a change never leaves a moment without rules. They take effect once WebKit has compiled them (a moment,
  // off the main thread): a load asked for meanwhile waits for them, and a page's own
  // navigations meanwhile are cancelled. When they cannot be compiled, the view loads nothing
  // any more and each load asked for is reported through on_load_failed.
  void set_load_rules(LoadRules rules);

  // Loads a URL. With a timeout, a load that has not finished that long after it started is stopped
  // (time as Clock::current() tells it).
  void load_uri(const std::string& uri, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  void load_html(const std::string& html, const std::string& base_uri);
  void stop_loading();
  // Ends the view's web process now; the view shows nothing any more. WebKit keeps the process
  // of a view that showed a web site for a while after the view is gone: a view that must leave
  // nothing running behind it ends it first. Only for a view whose session no other view shares
  // (the process would end for them too).
  void end_web_process();
  void reload();
  std::string uri() const;
  std::string title() const;
  bool is_loading() const;

  // The page's message as JSON text ("null" for undefined).
  using MessageHandler = std::function<void(const std::string& json)>;
  void add_script_message_handler(const std::string& name, MessageHandler handler);
  void remove_script_message_handler(const std::string& name);

  // The script's value as JSON text, or the exception's message. Not called when the view is
  // destroyed first.
  using ScriptCompletion = std::function<void(std::optional<std::string> json, std::optional<std::string> error)>;
  void evaluate_javascript(const std::string& script, ScriptCompletion completion = {});

  // Calls a page function in the page-call form (PageCall.h), with one argument or none. Throws
  // PageCallError before anything is evaluated when the argument cannot be serialised;
  // otherwise returns at once and evaluates later from the main queue, also when called there.
  // May be called from any thread while the view exists; a view gone by then evaluates nothing.
  void js_call(const std::string& function, const std::optional<nlohmann::json>& argument,
               ScriptCompletion completion = {});

  // A script injected into every document of the main frame (in the script world), at its start
  // or once its markup is parsed.
  enum class ScriptTime { document_start, document_end };
  void add_user_script(const std::string& source, ScriptTime time);

  // Called with WebKit's menu before a context menu opens; what it leaves in the menu is shown.
  void set_context_menu_filter(std::function<void(WebKitContextMenu*)> filter);
  // Items of WebKit's context menus, by what they do.
  enum class MenuAction {
    open_link_in_new_window, download_link, copy_link, open_image_in_new_window, download_image,
    open_frame_in_new_window, open_video_in_new_window, open_audio_in_new_window, download_video,
    download_audio, go_back, go_forward, stop, reload
  };
  // Removes every item of those actions from the menu (submenus included).
  static void remove_menu_actions(WebKitContextMenu* menu, const std::vector<MenuAction>& actions);

  // The colour drawn behind the page where it draws nothing (components 0 to 1; alpha 0: clear).
  void set_background(double red, double green, double blue, double alpha);

  // Asked before every navigation (server redirects included) and every request for a new window; without a
  // policy everything is allowed (new windows open nothing). Navigations the load rules hold are not asked
  // about beforehand (see NavigationRequest).
  using NavigationPolicy = std::function<NavigationDecision(const NavigationRequest&)>;
  void set_navigation_policy(NavigationPolicy policy);

  void on_load_changed(std::function<void(LoadEvent)> handler);
  void on_load_failed(std::function<void(const std::string& uri, const std::string& message)> handler);

 protected:
  // A kind of view that keeps its own account of its loads: `watch` sees every load event just
  // before the on_load_changed handler does, whoever sets that handler.
  void watch_loads(std::function<void(LoadEvent)> watch);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nova::web
