/*
 * Looks accounts up by e-mail address, ignoring case; null when none matches.
 */
#include "server/FakeState.h"

#include "core/Encoding.h"

namespace nova::google_fake {

Account* FakeState::account(std::string_view email) {
  for (auto& account : accounts) {
    if (iequals(account->profile.email, email)) return account.get();
  }
  return nullptr;
}

}  // namespace nova::google_fake
