/*
 * Rejects folders that cannot be refreshed here, then chains three steps: fetch the label, store
 * its counters, sum the unified folder. The sums come last because they have to include the
 * counters just stored.
 */
#include "Sync/Folders/VLMSingleFolderInfoConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMCountersFoldersUpdateAllAccountDataOperation.h"
#include "Sync/Folders/VLMCountersFoldersUpdateDataOperation.h"
#include "Sync/Folders/VLMGetFolderGmailOperation.h"
#include "Sync/Folders/VLMListFoldersDataOperation.h"

void VLMSingleFolderInfoConnOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  const std::shared_ptr<VLMAccountShadow>& account = folder_shadow->account_shadow;
  // Only a known unified account is refused; a snapshot without an account passes this test.
  if (account && account->account_typex == account_type::all) throw VLMError(data_error::missing_account);
  if (folder_shadow->gmail_label_id == VLMListFoldersDataOperation::all_mail_id) {
    // Finishes with neither value nor error, and the return keeps the steps below from being
    // started.
    finish(VLMValue(), std::nullopt);
    return;
  }

  auto get = std::make_shared<VLMGetFolderGmailOperation>();
  get->folder_identifier = folder_shadow->gmail_label_id;
  get->account_shadow = account;
  auto store = std::make_shared<VLMCountersFoldersUpdateDataOperation>();
  store->account_shadow = account;
  auto sums = std::make_shared<VLMCountersFoldersUpdateAllAccountDataOperation>();
  // Limits the summing to this folder's type, as no other type's counters have changed here.
  sums->folders_type = std::vector<folder_type>{folder_shadow->folder_typez};
  run_children({get, store, sums}, chain_mode::op_none);
}
