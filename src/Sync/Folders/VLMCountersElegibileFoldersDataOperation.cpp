/*
 * Collects folders of the account, either by type or the system set, and reduces them to their
 * Gmail label ids in the same order. The account is read again in the transaction.
 */
#include "Sync/Folders/VLMCountersElegibileFoldersDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Folders/VLMFolderUtility.h"

std::vector<std::string> VLMCountersElegibileFoldersDataOperation::transaction_body(nova::data::Transaction& t) {
  const VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account) throw VLMError(data_error::missing_account);

  std::vector<VLMFolder> folders;
  if (folder_types) {
    for (folder_type type : *folder_types) {
      // Types are not deduplicated: one listed twice yields its label id twice.
      if (VLMFolder folder = VLMAccountUtility::folder_of_type(account, raw_value(type))) folders.push_back(folder);
    }
  } else {
    folders = VLMFolderUtility::system_folders(account);
  }
  std::vector<std::string> ids;
  for (const VLMFolder& folder : folders) {
    if (std::optional<std::string> id = folder.gmailLabelId()) ids.push_back(*id);
  }
  return ids;
}
