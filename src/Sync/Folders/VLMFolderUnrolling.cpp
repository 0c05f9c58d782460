/*
 * Walks the enabled accounts and snapshots each one's folder of the given type; accounts without
 * one are skipped, so the list can be shorter than the account list.
 */
#include "Sync/Folders/VLMFolderUnrolling.h"

#include "Store/Accounts/VLMAccountUtility.h"
#include "Sync/Folders/VLMEnabledAccounts.h"

VLMFolderShadowList vlm_enabled_folders_of_type(std::int16_t type, nova::data::Transaction& t) {
  VLMFolderShadowList shadows;
  for (const VLMAccount& account : vlm_enabled_accounts(t)) {
    if (VLMFolder folder = VLMAccountUtility::folder_of_type(account, type)) shadows.push_back(VLMFolderShadow::make(folder));
  }
  return shadows;
}
