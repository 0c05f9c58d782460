// Which support page addresses the Support pane loads, and which links stay on its site.
#include "Preferences/Panes/VLMSupportPage.h"

#include <gtest/gtest.h>

namespace {

TEST(SupportPageTest, OnlyHttpsAndLoopbackHttpAreLoaded) {
  struct Case {
    const char* text;
    bool loaded;
  };
  const Case cases[] = {
      {"https://support.example.com/help", true},
      {"HTTPS://Support.Example.com:8443/", true},
      {"http://127.0.0.1:8123/support.html", true},
      {"http://localhost/support", true},
      {"http://[::1]:9000/", true},
      {"http://support.example.com/help", false},  // plain http off this machine
      {"http://127.0.0.2/", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"https:///no-host", false},
      {"support.example.com", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto url = VLMSupportPage::loadable_url(c.text);
    EXPECT_EQ(url.has_value(), c.loaded);
    // The accepted address comes back exactly as written, capitals included.
    if (url) EXPECT_EQ(*url, c.text);
  }
}

TEST(SupportPageTest, ASiteIsItsSchemeHostAndPort) {
  struct Case {
    const char* link;
    bool same;
  };
  const char* page = "https://support.example.com/help/index.html";
  // The hosts must be equal as a whole: support.example.com.evil.net merely begins with the page's
  // host and is another site. A missing port counts as the scheme's default, so :443 matches and
  // :8443 does not.
  const Case cases[] = {
      {"https://support.example.com/other?x=1", true},
      {"https://SUPPORT.example.com:443/", true},  // the default port written out
      {"http://support.example.com/help", false},
      {"https://support.example.com:8443/", false},
      {"https://example.com/", false},
      {"https://support.example.com.evil.net/", false},
      {"mailto:help@support.example.com", false},
      {"not a link", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link);
    EXPECT_EQ(VLMSupportPage::same_site(c.link, page), c.same);
  }
}

}  // namespace
