/*
 * Takes the snapshots inside the transaction, in the order `vlm_enabled_accounts` gives; without
 * enabled accounts the list is empty.
 */
#include "Sync/Folders/VLMUnrollEnabledAccountMultipleFoldersDataOperation.h"

#include "Sync/Folders/VLMEnabledAccounts.h"

VLMAccountShadowList VLMUnrollEnabledAccountMultipleFoldersDataOperation::transaction_body(nova::data::Transaction& t) {
  VLMAccountShadowList shadows;
  for (const VLMAccount& account : vlm_enabled_accounts(t)) shadows.push_back(VLMAccountShadow::make(account));
  return shadows;
}
