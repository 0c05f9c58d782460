/*
 * Holds the process-wide newsletter settings and hands them out by value under a mutex, so a
 * caller works on a consistent snapshot that a later set_shared does not change.
 */
#include "Accounts/Newsletter/VLMNewsletterSettings.h"

#include <mutex>

namespace {

std::mutex g_mutex;

// Returns a bare reference, so callers must hold g_mutex while they use it.
VLMNewsletterSettings& current() {
  static VLMNewsletterSettings settings;
  return settings;
}

}  // namespace

bool VLMNewsletterSettings::signup_enabled() const {
  // The service addresses are not tested here; an empty one shows up as invalid_url when its
  // request is built.
  return !mailing_list_api_key.empty() && !cloud_function_credential.empty() && !credential_header_name.empty();
}

VLMNewsletterSettings VLMNewsletterSettings::shared() {
  std::lock_guard lock(g_mutex);
  return current();
}

void VLMNewsletterSettings::set_shared(VLMNewsletterSettings settings) {
  std::lock_guard lock(g_mutex);
  current() = std::move(settings);
}
