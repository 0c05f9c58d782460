// The per-folder step of a refresh request: takes the folder snapshots the step before it
// finished with (else data_error.missing_folders) and refreshes each in turn through a
// VLMRefreshSingleFolderShadowOperation whose three chain flags are off, so that every folder
// is tried. Result: the present per-folder results in folder order; when any folder failed, no
// result (the failure's error reached this step as it happened).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <optional>

class VLMRefreshMultipleFolderShadowOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<VLMSearchInfo> search_info;
  bool load_more = false;
  bool resync = false;

  void execute() override;
};
