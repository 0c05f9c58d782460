#include "Accounts/SignIn/VLMSignInSettings.h"

#include "Accounts/SignIn/VLMSignInNavigation.h"

#include <mutex>

namespace {

std::mutex g_mutex;

VLMSignInSettings& current_sign_in_settings() {
  static VLMSignInSettings settings;
  return settings;
}

}  // namespace

bool VLMSignInSettings::uses_browser(const std::optional<std::string>& consent_url) const {
  switch (flow) {
    case Flow::embedded: return false;
    case Flow::browser: return true;
    case Flow::automatic: break;
  }
  return !VLMSignInNavigation::loopback_http_base(consent_url).has_value();
}

std::optional<VLMSignInSettings::Flow> VLMSignInSettings::flow_named(const std::string& name) {
  if (name == "automatic") return Flow::automatic;
  if (name == "embedded") return Flow::embedded;
  if (name == "browser") return Flow::browser;
  return std::nullopt;
}

VLMSignInSettings VLMSignInSettings::shared() {
  std::lock_guard lock(g_mutex);
  return current_sign_in_settings();
}

void VLMSignInSettings::set_shared(VLMSignInSettings settings) {
  std::lock_guard lock(g_mutex);
  current_sign_in_settings() = std::move(settings);
}
