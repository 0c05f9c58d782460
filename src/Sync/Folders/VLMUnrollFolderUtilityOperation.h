// Turns a folder into snapshots of real folders, in one transaction: a folder of a real account
// gives itself; a folder of the unified account gives the folder of the same raw type of every
// enabled account that has one, in account order. Fails with data_error.missing_folder when
// `folder` is absent or no longer stored, with data_error.missing_account for a folder without
// account, and with a snapshot's error (data_error.missing_identifier for a folder without
// label id).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Sync/Folders/VLMFolderShadowList.h"

class VLMUnrollFolderUtilityOperation : public VLMDataOperation<VLMFolderShadowList> {
 public:
  VLMShadowRef<VLMFolder> folder;

  VLMFolderShadowList transaction_body(nova::data::Transaction& transaction) override;
};
