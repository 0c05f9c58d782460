// The outcome of one folder's refresh: the folder, the messages its sync stored as new (the
// listed messages for a search; absent until the sync step has ended, and when the refresh was
// skipped as a duplicate) and the per-folder request.
#pragma once

#include "Core/Operations/VLMValue.h"
#include "Sync/Refresh/VLMRefreshInfo.h"

#include <cstdint>
#include <memory>
#include <optional>

class VLMRefreshFolderInfoResult {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<VLMValueList> messages;
  std::shared_ptr<VLMRefreshInfo> refresh_info;
  std::uint64_t max_history = 0;
};

using VLMRefreshFolderInfoResultPtr = std::shared_ptr<VLMRefreshFolderInfoResult>;
