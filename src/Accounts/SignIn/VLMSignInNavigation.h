// Where the sign-in page may go. The window has no address bar, so its main frame shows only
// pages fetched over https (and the configured consent page's own origin when that is plain
// http on a loopback address: the loopback Google service of the tests and the demo). The
// redirect counts only in the main frame and only at its exact scheme, host, port and path;
// the view never requests anything on the redirect's origin, in any frame. A link that asks for
// a new window goes to the desktop's browser.
#pragma once

#include "Platform/Web/WebView.h"

#include <optional>
#include <string>

struct VLMSignInNavigation {
  enum class Decision {
    allow,    // load it
    ignore,   // do not load it, and nothing else happens
    redirect, // the redirect: do not load it, read the code and state it brings
    refuse,   // do not load it: not a page the window shows
    browser,  // do not load it here: the desktop's browser opens it
  };

  struct Request {
    std::string url;
    // Known to be a navigation of the main frame. WebKit asks before a load without saying
    // which frame navigates; the view knows the main frame only for a navigation its load
    // rules stopped. Otherwise the navigation may be any frame's.
    bool main_frame = false;
    bool new_window = false;
  };

  // `redirect_url`: the configured redirect, when it is a URL; `consent_url`: the configured
  // consent page (its origin is the sign-in base).
  static Decision decide(const Request& request, const std::optional<std::string>& redirect_url,
                         const std::optional<std::string>& consent_url);

  // The view's load rules that go with `decide`: the redirect's origin held in every frame, and
  // main-frame documents only from https (and the loopback http sign-in base).
  static nova::web::LoadRules load_rules(const std::optional<std::string>& redirect_url,
                                         const std::optional<std::string>& consent_url);

  // The sign-in base's origin prefix when the consent page is plain http on a loopback address
  // (127.0.0.0/8 or ::1, never a name).
  static std::optional<std::string> loopback_http_base(const std::optional<std::string>& consent_url);
};
