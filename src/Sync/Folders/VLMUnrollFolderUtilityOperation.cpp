/*
 * Resolves the folder and its account in the transaction, then lets the account's type decide
 * between one snapshot and one per enabled account.
 */
#include "Sync/Folders/VLMUnrollFolderUtilityOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMFolderUnrolling.h"

VLMFolderShadowList VLMUnrollFolderUtilityOperation::transaction_body(nova::data::Transaction& t) {
  const VLMFolder found = folder.in(t);
  if (!found) throw VLMError(data_error::missing_folder);
  const VLMAccount account = found.account();
  if (!account) throw VLMError(data_error::missing_account);
  if (account.accountType() != raw_value(account_type::all)) return {VLMFolderShadow::make(found)};
  // The raw type is passed on without a check that it is a known `folder_type`.
  return vlm_enabled_folders_of_type(found.folderType(), t);
}
