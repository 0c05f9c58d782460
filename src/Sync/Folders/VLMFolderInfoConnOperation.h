// The counters of one folder entity: the folder unrolled into real folders
// (VLMUnrollFolderMultipleUtilityOperation: the folder itself, or for a folder of the unified
// account the folder of its type in every enabled account), then their counters one after
// another (VLMMultipleFolderInfoConnOperation). Finishes with the last step's result, or with
// the first error.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

class VLMFolderInfoConnOperation : public VLMOperation<VLMValueList> {
 public:
  VLMShadowRef<VLMFolder> folder;

  void execute() override;
};
