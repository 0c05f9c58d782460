// Carries out one refresh request: expands it into real folders
// (VLMUnrollFolderMultipleUtilityOperation), then refreshes them one after another
// (VLMRefreshMultipleFolderShadowOperation). Result: the per-folder results (a VLMValueList of
// VLMRefreshFolderInfoResultPtr, possibly empty); or no result and an error when the request
// is missing (data_error.missing_multiple_refresh_info), cannot be expanded, or any folder's
// refresh failed (the most recent failure's error; the other folders were still refreshed).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Sync/Refresh/VLMMultipleRefreshInfo.h"

#include <memory>

class VLMMultiRefreshFolderOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<const VLMMultipleRefreshInfo> multiple_refresh_info;

  void execute() override;
};
