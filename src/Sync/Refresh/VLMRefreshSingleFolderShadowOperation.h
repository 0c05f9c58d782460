// The refresh of one folder of a request. An ordinary refresh first checks and marks the folder
// in the map of running refreshes (vlm_refreshing_folders): a folder already marked is skipped
// (logged "avoid_refresh " + key, the mark removed, finished with a result without messages
// and no error); otherwise the folder's chain (VLMListSyncSingleFolderShadowOperation) runs as
// the only child and this operation ends with its result and error. A search refresh neither
// checks nor marks. Every finish after a run removes the folder's mark.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Sync/Refresh/VLMRefreshFolderInfoResult.h"

#include <functional>
#include <memory>
#include <string>

class VLMRefreshSingleFolderShadowOperation : public VLMOperation<VLMRefreshFolderInfoResultPtr> {
 public:
  std::shared_ptr<VLMRefreshInfo> refresh_info;
  std::string cache_key;

  // Throws data_error.missing_refresh_info without refresh_info.
  void execute() override;
  // Removes the folder's mark, then finishes as the base does.
  void finish(VLMValue result, std::optional<VLMError> error) override;
  // The skip of a duplicate.
  virtual void avoid_refresh();
  // The folder's chain.
  virtual void run_refresh();

  // On the map's queue: `answer(true)` after storing the key when the map does not hold it,
  // `answer(false)` when it does or the map is gone.
  void mark_refreshing(std::function<void(bool run)> answer);

 private:
  void remove_mark();

  VLMRefreshFolderInfoResultPtr folder_result_;
};
