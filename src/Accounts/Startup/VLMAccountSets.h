// The two account sets the start-up checks work on, both by `order`:
// counted accounts: enabled, not aliases, the unified account left out;
// selectable accounts: enabled, not aliases, the unified account included.
#pragma once

#include "Store/Queries/VLMAccountQueryUtility.h"

inline VLMFetchClauses vlm_counted_accounts() {
  return VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, false);
}

inline VLMFetchClauses vlm_selectable_accounts() {
  return VLMAccountQueryUtility::accounts_chain(true, account_type::none, account_state::enabled, false);
}
