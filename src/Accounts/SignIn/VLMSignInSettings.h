// How the sign-in window signs in. Google's sign-in refuses embedded web views, so against
// Google's own hosts the consent page opens in the desktop's browser and the redirect comes back
// to a listener on the loopback address; against the loopback Google service (tests, the demo)
// the page is shown inside the window. Either can be forced.
#pragma once

#include <chrono>
#include <optional>
#include <string>

struct VLMSignInSettings {
  enum class Flow {
    automatic,  // the embedded page for a consent page on the loopback service, else the browser
    embedded,
    browser,
  };
  Flow flow = Flow::automatic;
  // How long the window waits for the browser to come back before the sign-in is given up.
  std::chrono::seconds browser_timeout{std::chrono::minutes(10)};

  // True when a sign-in whose consent page is `consent_url` goes through the browser.
  bool uses_browser(const std::optional<std::string>& consent_url) const;

  // "automatic", "embedded" or "browser"; nothing for any other text.
  static std::optional<Flow> flow_named(const std::string& name);

  // The process's settings (the defaults until `set_shared` replaces them: start-up, tests).
  static VLMSignInSettings shared();
  static void set_shared(VLMSignInSettings settings);
};
