/*
 * Fetches the enabled accounts through the shared account query, so its callers agree on which
 * accounts count.
 */
#include "Sync/Folders/VLMEnabledAccounts.h"

#include "Store/Queries/VLMAccountQueryUtility.h"

std::vector<VLMAccount> vlm_enabled_accounts(nova::data::Transaction& t) {
  const VLMFetchClauses clauses = VLMAccountQueryUtility::accounts_chain(false, account_type::none, account_state::enabled, false);
  return VLMAccount::fetch(t, clauses.request(VLMAccount::entity()));
}
