// Which way the sign-in shows the consent page: the browser for Google's own hosts (which refuse
// embedded views), the embedded page for the loopback service, unless the setting forces one.
#include "Accounts/SignIn/VLMSignInSettings.h"

#include <gtest/gtest.h>

namespace {

using Flow = VLMSignInSettings::Flow;

TEST(SignInSettingsTest, TheConsentPageDecidesUnlessAFlowIsForced) {
  struct Case {
    Flow flow;
    std::optional<std::string> consent_url;
    bool browser;
  };
  const Case cases[] = {
      {Flow::automatic, "https://accounts.google.com/o/oauth2/auth", true},
      {Flow::automatic, "http://127.0.0.2:41234/o/oauth2/auth", false},
      {Flow::automatic, "http://[::1]:41234/o/oauth2/auth", false},
      {Flow::automatic, "http://localhost:41234/o/oauth2/auth", true},  // a name can point anywhere
      {Flow::automatic, "https://127.0.0.1:41234/o/oauth2/auth", true},
      {Flow::automatic, std::nullopt, true},
      {Flow::embedded, "https://accounts.google.com/o/oauth2/auth", false},
      {Flow::browser, "http://127.0.0.2:41234/o/oauth2/auth", true},
  };
  for (const Case& c : cases) {
    VLMSignInSettings settings;
    settings.flow = c.flow;
    EXPECT_EQ(settings.uses_browser(c.consent_url), c.browser)
        << static_cast<int>(c.flow) << " " << c.consent_url.value_or("none");
  }
}

TEST(SignInSettingsTest, FlowNames) {
  EXPECT_EQ(VLMSignInSettings::flow_named("automatic"), Flow::automatic);
  EXPECT_EQ(VLMSignInSettings::flow_named("embedded"), Flow::embedded);
  EXPECT_EQ(VLMSignInSettings::flow_named("browser"), Flow::browser);
  EXPECT_EQ(VLMSignInSettings::flow_named("Browser"), std::nullopt);
  EXPECT_EQ(VLMSignInSettings::flow_named(""), std::nullopt);
  EXPECT_EQ(VLMSignInSettings().browser_timeout, std::chrono::minutes(10));
}

}  // namespace
