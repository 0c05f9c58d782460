// Where the sign-in page may go, for Google's own consent page and for the loopback service's.
#include "Accounts/SignIn/VLMSignInNavigation.h"

#include <gtest/gtest.h>

namespace {

using Decision = VLMSignInNavigation::Decision;

const std::string google = "https://accounts.google.com/o/oauth2/auth";
const std::string loopback = "http://127.0.0.2:4100/o/oauth2/auth";
const std::string navigation_redirect = "http://127.0.0.1:9004";

enum Frame { any, main };

struct Case {
  std::string url;
  Frame frame;
  Decision expected;
  std::optional<std::string> consent = google;
  std::optional<std::string> redirect_url = navigation_redirect;
  bool new_window = false;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    const auto decision =
        VLMSignInNavigation::decide({c.url, c.frame == main, c.new_window}, c.redirect_url, c.consent);
    EXPECT_EQ(decision, c.expected) << c.url << (c.frame == main ? " (main frame)" : " (any frame)")
                                    << (c.new_window ? " (new window)" : "") << " consent "
                                    << c.consent.value_or("none") << " redirect " << c.redirect_url.value_or("none");
  }
}

TEST(SignInNavigation, TheMainFrameShowsOnlyHttpsPagesAndTheLoopbackSignInBase) {
  check({
      {"https://accounts.google.com/o/oauth2/auth?client_id=x", any, Decision::allow},
      {"https://accounts.google.com/signin/v2/challenge", main, Decision::allow},
      {"https://sso.example.com/adfs/ls/?SAMLRequest=abc", any, Decision::allow},  // an organisation's own
      {"http://accounts.google.com/o/oauth2/auth", any, Decision::refuse},
      {"http://sso.example.com/login", any, Decision::refuse},
      {"http://127.0.0.2:4100/o/oauth2/auth", any, Decision::refuse},  // loopback, but not the base
      {"file:///etc/passwd", any, Decision::refuse},
      {"nova-render://thread/index.html", any, Decision::refuse},
      {"ftp://example.com/", any, Decision::refuse},
      {"not a url", any, Decision::refuse},
      // What a page makes for its own frames; never the main frame's page.
      {"about:blank", any, Decision::allow},
      {"about:blank", main, Decision::refuse},
      {"about:srcdoc", any, Decision::allow},
      {"data:text/html,<p>x</p>", any, Decision::allow},
      {"data:text/html,<p>x</p>", main, Decision::refuse},
      {"blob:https://accounts.google.com/1b2c", any, Decision::allow},
      {"blob:https://accounts.google.com/1b2c", main, Decision::refuse},
      // The loopback service of the tests and the demo: its own origin only.
      {"http://127.0.0.2:4100/o/oauth2/approve?id=1", any, Decision::allow, loopback},
      {"http://127.0.0.2:4100/", main, Decision::allow, loopback},
      {"https://127.0.0.2:4100/", any, Decision::allow, loopback},
      {"http://127.0.0.2:4101/", any, Decision::refuse, loopback},
      {"http://127.0.0.3:4100/", any, Decision::refuse, loopback},
      {"http://accounts.example.org/o/oauth2/auth", any, Decision::refuse, "http://accounts.example.org/o/oauth2/auth"},
      {"http://localhost:4100/o/oauth2/auth", any, Decision::refuse, "http://localhost:4100/o/oauth2/auth"},
      {"http://[::1]:4100/o/oauth2/auth", any, Decision::allow, "http://[::1]:4100/o/oauth2/auth"},
      {"http://127.0.0.2:4100/", any, Decision::refuse, std::nullopt},
  });
}

TEST(SignInNavigation, TheRedirectCountsOnlyInTheMainFrameAndAtItsExactAddress) {
  check({
      {"http://127.0.0.1:9004/?code=a&state=b", main, Decision::redirect},
      {"http://127.0.0.1:9004?code=a&state=b", main, Decision::redirect},
      {"http://127.0.0.1:9004/?code=a&state=b#x", main, Decision::redirect},
      {"http://127.0.0.1:9004/?code=a&state=b", any, Decision::ignore},  // maybe a frame's
      {"http://127.0.0.1:9004/elsewhere?code=a", main, Decision::refuse},
      {"http://127.0.0.1:9004/elsewhere?code=a", any, Decision::ignore},
      {"http://127.0.0.1:5555/?code=a", main, Decision::refuse},  // another port
      {"http://127.0.0.1:5555/?code=a", any, Decision::refuse},
      {"http://127.0.0.1/?code=a", any, Decision::refuse},
      {"http://127.0.0.2:9004/?code=a", main, Decision::refuse},  // another host
      {"https://127.0.0.1:9004/?code=a", main, Decision::allow},  // another scheme: an https page
      // A redirect to a path.
      {"http://127.0.0.1:9004/done?code=a", main, Decision::redirect, google, "http://127.0.0.1:9004/done"},
      {"http://127.0.0.1:9004/?code=a", main, Decision::refuse, google, "http://127.0.0.1:9004/done"},
      // A redirect without a host: only its own text, never a page without a host.
      {"urn:ietf:wg:oauth:2.0:oob?code=a", main, Decision::redirect, google, "urn:ietf:wg:oauth:2.0:oob"},
      {"urn:other?code=a", main, Decision::refuse, google, "urn:ietf:wg:oauth:2.0:oob"},
      {"about:blank", any, Decision::allow, google, "urn:ietf:wg:oauth:2.0:oob"},
      {"about:blank", main, Decision::refuse, google, "urn:ietf:wg:oauth:2.0:oob"},
      {"data:text/html,x", main, Decision::refuse, google, "urn:ietf:wg:oauth:2.0:oob"},
      // No redirect configured.
      {"http://127.0.0.1:9004/?code=a", main, Decision::refuse, google, std::nullopt},
  });
}

TEST(SignInNavigation, LinksForANewWindowGoToTheBrowser) {
  check({
      {"https://support.google.com/accounts/answer/1", any, Decision::browser, google, navigation_redirect, true},
      {"http://example.org/privacy", any, Decision::browser, google, navigation_redirect, true},
      {"javascript:alert(1)", any, Decision::refuse, google, navigation_redirect, true},
      {"file:///etc/passwd", any, Decision::refuse, google, navigation_redirect, true},
      {"about:blank", any, Decision::refuse, google, navigation_redirect, true},
      {"http://127.0.0.1:9004/?code=a&state=b", any, Decision::ignore, google, navigation_redirect, true},
  });
}

TEST(SignInNavigation, TheViewHoldsTheRedirectsOriginAndKeepsTheMainFrameOnHttps) {
  struct RulesCase {
    std::optional<std::string> redirect_url;
    std::optional<std::string> consent;
    std::vector<std::string> held;
    std::vector<std::string> main_frame;
  } cases[] = {
      {navigation_redirect, google, {"http://127.0.0.1:9004/"}, {"https://"}},
      {navigation_redirect, loopback, {"http://127.0.0.1:9004/"}, {"https://", "http://127.0.0.2:4100/"}},
      {"HTTP://127.0.0.1:80/done", "http://[::1]:4100/o", {"http://127.0.0.1/"}, {"https://", "http://[::1]:4100/"}},
      {"urn:ietf:wg:oauth:2.0:oob", "http://localhost:4100/o", {}, {"https://"}},
      {std::nullopt, std::nullopt, {}, {"https://"}},
  };
  for (const auto& c : cases) {
    const auto rules = VLMSignInNavigation::load_rules(c.redirect_url, c.consent);
    EXPECT_EQ(rules.held, c.held) << c.redirect_url.value_or("none");
    EXPECT_EQ(rules.main_frame, c.main_frame) << c.consent.value_or("none");
  }
}

}  // namespace
