// The counters of one real folder: users.labels.get of its label (VLMGetFolderGmailOperation),
// the counters stored in the folder (VLMCountersFoldersUpdateDataOperation) and the unified
// account's folder of its type summed again (VLMCountersFoldersUpdateAllAccountDataOperation).
// The local All Mail folder has no label: the operation finishes at once, nothing is sent.
// Without `folder_shadow` it fails with data_error.missing_folder, for a folder of the unified
// account (refreshed through VLMFolderInfoConnOperation instead) with
// data_error.missing_account. The steps keep the base's chain flags; no result.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>

class VLMSingleFolderInfoConnOperation : public VLMOperation<void> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;

  void execute() override;
};
