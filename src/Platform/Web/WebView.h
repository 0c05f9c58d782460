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

struct NavigationRequest {
  enum class Type { link_clicked, form_submitted, back_forward, reload, form_resubmitted, other };
  std::optional<std::string> url;  // absent when the request has none
  Type type = Type::other;
  bool redirect = false;    // a server redirect of an earlier navigation
  bool new_window = false;  // the page asked for a new window
  bool user_gesture = false;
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

  // Loads a URL. With a timeout, a load that has not finished that long after it started is stopped.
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
  // policy everything is allowed (new windows open nothing).
  using NavigationPolicy = std::function<NavigationDecision(const NavigationRequest&)>;
  void set_navigation_policy(NavigationPolicy policy);

  void on_load_changed(std::function<void(LoadEvent)> handler);
  void on_load_failed(std::function<void(const std::string& uri, const std::string& message)> handler);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nova::web
