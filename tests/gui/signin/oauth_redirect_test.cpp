// Which navigations are the sign-in redirect, and what code and state they bring back.
#include "Accounts/SignIn/VLMOAuthRedirect.h"

#include <gtest/gtest.h>

namespace {

const std::string redirect = "http://127.0.0.1:9004";

TEST(OAuthRedirect, OnlyTheRedirectsOwnSchemeHostPortAndPathAreIt) {
  struct Case {
    std::string url;
    bool caught;
  } cases[] = {
      {"http://127.0.0.1:9004?code=a&state=b", true},
      {"http://127.0.0.1:9004/", true},
      {"HTTP://127.0.0.1:9004/#done", true},
      {"http://127.0.0.1:5555/some/path?x=1", false},  // another port
      {"http://127.0.0.1:9004/some/path?x=1", false},  // another path
      {"https://127.0.0.1/", false},
      {"https://127.0.0.1:9004/", false},              // another scheme
      {"http://127.0.0.2:9004/?code=a", false},       // the Google service's own host
      {"https://accounts.google.com/o/oauth2/auth", false},
      {"about:blank", false},                         // no host, the redirect has one
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(VLMOAuthRedirect::is_redirect(c.url, redirect), c.caught) << c.url;
}

TEST(OAuthRedirect, AHostlessRedirectIsOnlyItsOwnText) {
  const std::string urn = "urn:ietf:wg:oauth:2.0:oob";
  EXPECT_TRUE(VLMOAuthRedirect::is_redirect("urn:ietf:wg:oauth:2.0:oob?code=x", urn));
  // Other URLs without a host are not it.
  EXPECT_FALSE(VLMOAuthRedirect::is_redirect("urn:other", urn));
  EXPECT_FALSE(VLMOAuthRedirect::is_redirect("about:blank", urn));
  EXPECT_FALSE(VLMOAuthRedirect::is_redirect("data:text/html,x", urn));
  EXPECT_FALSE(VLMOAuthRedirect::is_redirect("https://example.org/", urn));
}

TEST(OAuthRedirect, TheLastCodeAndStateItemsWin) {
  struct Case {
    std::string url;
    std::optional<std::string> code;
    std::optional<std::string> state;
  } cases[] = {
      {"http://127.0.0.1:9004?code=first&state=S&code=second", "second", "S"},
      {"http://127.0.0.1:9004?state=S&error=access_denied", std::nullopt, "S"},
      {"http://127.0.0.1:9004?code=a%2Fb+c&state=x%20y", "a/b+c", "x y"},  // "+" stays a plus
      {"http://127.0.0.1:9004?code=a&code", std::nullopt, std::nullopt},  // the last has no value
      {"http://127.0.0.1:9004?code=&state=", "", ""},
      {"http://127.0.0.1:9004/", std::nullopt, std::nullopt},
      {"::not a url::", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto items = VLMOAuthRedirect::items(c.url);
    EXPECT_EQ(items.code, c.code) << c.url;
    EXPECT_EQ(items.state, c.state) << c.url;
  }
}

}  // namespace
