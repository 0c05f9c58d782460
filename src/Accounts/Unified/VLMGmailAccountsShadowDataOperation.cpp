/*
 * Fetches the enabled Gmail accounts within the given transaction and returns one shadow for each,
 * in the order of the fetch; when none match, the list is empty.
 */
#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"

#include "Store/Queries/VLMAccountQueryUtility.h"

VLMAccountShadowList VLMGmailAccountsShadowDataOperation::transaction_body(nova::data::Transaction& t) {
  const VLMFetchClauses clauses =
      VLMAccountQueryUtility::accounts_chain(false, account_type::gmail, account_state::enabled, false);
  VLMAccountShadowList shadows;
  for (const VLMAccount& account : VLMAccount::fetch(t, clauses.request(VLMAccount::entity()))) {
    shadows.push_back(VLMAccountShadow::make(account));
  }
  return shadows;
}
