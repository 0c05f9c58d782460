// Web views that share one network session and one web process: the viewer's page views among
// themselves, the editor's views among themselves. A new view of the group is made as a related
// view of one that is alive, so WebKit puts it in that view's web process; when no view of the
// group is alive, it is made with the group's network session and starts a web process anew.
// Each view keeps its own settings, user content (scripts, message handlers, load rules) and
// navigation policy; what the views share is the session's cookies and site data and the
// process. Main thread only.
#pragma once

#include <memory>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

namespace nova::web {

class WebViewGroup {
 public:
  // A group whose session is ephemeral: nothing of it outlives the program, and no other view
  // (of another group or none) sees its cookies or site data.
  static std::shared_ptr<WebViewGroup> make_ephemeral();
  ~WebViewGroup();
  WebViewGroup(const WebViewGroup&) = delete;
  WebViewGroup& operator=(const WebViewGroup&) = delete;

  // A view of the group that is alive (the oldest), or null.
  WebKitWebView* living_view() const;
  WebKitNetworkSession* network_session() const { return session_; }
  // WebView's: a view joins when it is made and leaves when it goes.
  void join(WebKitWebView* view);
  void leave(WebKitWebView* view);

 private:
  explicit WebViewGroup(WebKitNetworkSession* session) : session_(session) {}
  WebKitNetworkSession* session_ = nullptr;  // owned
  std::vector<WebKitWebView*> views_;        // not owned
};

}  // namespace nova::web
