// A WebKitGTK web view for Nova's pages: script message handlers (the page posts JSON through
// window.webkit.messageHandlers.<name>.postMessage), page calls through evaluate_javascript, a
// navigation policy asked before every navigation, and an optional ephemeral network session
// (no cookie or site data of any other view is seen and nothing outlives the view). File URLs
// never get access to other files. Main thread only.
#pragma once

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

namespace nova::web {

struct WebViewOptions {
  bool ephemeral = false;  // its own ephemeral network session instead of the shared one
  bool javascript = true;
  bool render = false;  // shows Nova's own pages: the render scheme (RenderScheme.h) answers it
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

  bool empty() const { return held.empty() && main_frame.empty(); }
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

  // Replaces the view's load rules. They take effect once WebKit has compiled them (a moment,
  // off the main thread): a load asked for meanwhile waits for them, and a page's own
  // navigations meanwhile are cancelled. When they cannot be compiled, the view loads nothing
  // any more and each load asked for is reported through on_load_failed.
  void set_load_rules(LoadRules rules);

  // Loads a URL. With a timeout, a load that has not finished that long after it started is stopped
  // (time as Clock::current() tells it).
  void load_uri(const std::string& uri, std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  void load_html(const std::string& html, const std::string& base_uri);
  void stop_loading();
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

  // Asked before every navigation (server redirects included) and every request for a new window; without a
  // policy everything is allowed (new windows open nothing). Navigations the load rules hold are not asked
  // about beforehand (see NavigationRequest).
  using NavigationPolicy = std::function<NavigationDecision(const NavigationRequest&)>;
  void set_navigation_policy(NavigationPolicy policy);

  void on_load_changed(std::function<void(LoadEvent)> handler);
  void on_load_failed(std::function<void(const std::string& uri, const std::string& message)> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nova::web
