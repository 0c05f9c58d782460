// The counters of several real folders, one after another: one VLMSingleFolderInfoConnOperation
// per snapshot, in order, with the base's chain flags (the first failing folder cancels the
// ones after it and fails the operation). The snapshots are `folders_shadow`, else the result
// of the operation before it when that is a VLMFolderShadowList; without either it fails with
// data_error.missing_folder. The result is an empty list.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Sync/Folders/VLMFolderShadowList.h"

#include <optional>

class VLMMultipleFolderInfoConnOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<VLMFolderShadowList> folders_shadow;

  void execute() override;
};
