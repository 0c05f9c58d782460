// Turns a folder type or a folder into snapshots of real folders, in one transaction:
// - a type with a real account (`folder_type_account`): that account's folder of the type
//   (none when it has none); a disabled account gives none and logs the warning
//   "unroll_folders_type disabled account";
// - a type without an account, or with the unified account or one no longer stored: the folder
//   of the type of every enabled account that has one, in account order;
// - a folder (only when no type is given) of a real account: the folder itself, whatever the
//   account's state; a folder of the unified account: the folder of its type of every enabled
//   account that has one (a type that is no folder_type logs "unroll_folders missing folder
//   type" and gives none);
// - neither: none.
// A folder that is not found or has no account fails with data_error.missing_folder; a real
// folder that cannot be snapshot fails with the snapshot's error (a folder without a label id:
// data_error.missing_identifier).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Sync/Folders/VLMFolderShadowList.h"

#include <optional>

class VLMUnrollFolderMultipleUtilityOperation : public VLMDataOperation<VLMFolderShadowList> {
 public:
  std::optional<folder_type> folder_typez;
  VLMShadowRef<VLMAccount> folder_type_account;
  VLMShadowRef<VLMFolder> folder;

  VLMFolderShadowList transaction_body(nova::data::Transaction& transaction) override;
};
