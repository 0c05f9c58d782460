// The chain of one folder's refresh, one step after another: the folder's Gmail counters (not on
// load more), the reset of the folder (on resync), the newest and oldest stored message dates,
// then the thread-list sync, or for a server search the listing of its results. Any step's
// error ends the chain (the later steps cancel themselves) and this operation with no result;
// otherwise it finishes with the folder's result, its `messages` taken from the last step, and
// logs the verbose line "VLMListSyncSingleFolderShadowOperation " + path + " " + seconds.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Sync/Refresh/VLMRefreshFolderInfoResult.h"

#include <memory>
#include <optional>

class VLMListSyncSingleFolderShadowOperation : public VLMOperation<VLMRefreshFolderInfoResultPtr> {
 public:
  bool checked_history = false;
  VLMRefreshFolderInfoResultPtr refresh_info_result;

  // Throws data_error.missing_refresh_info without refresh_info_result (or its request).
  void execute() override;

  // The messages the listing step (the sync, or the search lister) finished with; absent when
  // there is no such step or it has no result.
  std::optional<VLMValueList> sync_messages(const VLMOperationList& children) const;

 private:
  VLMOperationPtr listing_step_;
};
