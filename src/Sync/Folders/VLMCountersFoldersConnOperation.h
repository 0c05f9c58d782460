// The counters of one account's folders in one batch request: the label ids of the folders
// (VLMCountersElegibileFoldersDataOperation: the folders of `folder_types`, or the system
// folders), one users.labels.get per id (VLMFoldersInfoBatchGmailOperation), the counters
// stored in the folders (VLMCountersFoldersUpdateDataOperation) and the unified account's system
// folders summed again (VLMCountersFoldersUpdateAllAccountDataOperation). The steps run one
// after another with the base's chain flags: the first failure cancels the rest and is the
// operation's error. No result; callers read only the error.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <vector>

class VLMCountersFoldersConnOperation : public VLMOperation<void> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<folder_type>> folder_types;

  void execute() override;
};
