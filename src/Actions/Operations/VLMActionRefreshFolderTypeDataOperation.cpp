/*
 * Finds one folder of the account by its type and, if there is one, has the target refresh it
 * after the commit.
 */
#include "Actions/Operations/VLMActionRefreshFolderTypeDataOperation.h"

#include "Actions/Operations/VLMActionFolderRefreshTarget.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"

void VLMActionRefreshFolderTypeDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // An unset snapshot and an account gone from the store both end as an empty account, and so in
  // the same error.
  const VLMAccount account = account_shadow ? account_shadow->account.in(transaction) : VLMAccount();
  if (!account) throw VLMError(action_error::missing_account);
  const VLMFolder folder = VLMAccountUtility::folder_of_type(account, raw_value(folder_type));
  if (!folder) return;
  // Asked once the transaction has ended: the refresh reads the store itself.
  transaction.after_commit([ref = VLMFolderRef(folder)] { VLMActionFolderRefreshTarget::shared()->refresh_folder(ref); });
}
