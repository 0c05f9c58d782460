/*
 * Guards a folder's refresh with a shared map of running ones. execute prepares the result object
 * and key, then either runs at once for a search or asks the map's queue, whose answer leads to
 * run_refresh or avoid_refresh on a background queue. The same result object is handed to the
 * child chain, which fills in the messages.
 */
#include "Sync/Refresh/VLMRefreshSingleFolderShadowOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Sync/Refresh/VLMListSyncSingleFolderShadowOperation.h"
#include "Sync/Refresh/VLMRefreshingFolders.h"

void VLMRefreshSingleFolderShadowOperation::execute() {
  if (!refresh_info) throw VLMError(data_error::missing_refresh_info);
  folder_result_ = std::make_shared<VLMRefreshFolderInfoResult>();
  folder_result_->folder_shadow = refresh_info->refresh_info_folder;
  folder_result_->refresh_info = refresh_info;
  // Set before any path can finish, since both marking and removing the mark use this key.
  cache_key = folder_result_->folder_shadow ? vlm_folder_cache_key(*folder_result_->folder_shadow) : std::string();
  if (refresh_info->search_info) {
    run_refresh();
    return;
  }
  // The strong reference keeps the operation alive until the map has answered and the background
  // block has run.
  auto self = std::static_pointer_cast<VLMRefreshSingleFolderShadowOperation>(shared_operation());
  mark_refreshing([self](bool run) {
    // The answer arrives on the map's queue, so the work moves elsewhere and does not hold up
    // other users of the map.
    nova::DispatchQueue::global(nova::QualityOfService::background)->async([self, run] {
      if (run) {
        self->run_refresh();
      } else {
        self->avoid_refresh();
      }
    });
  });
}

void VLMRefreshSingleFolderShadowOperation::mark_refreshing(std::function<void(bool run)> answer) {
  vlm_refreshing_folders().perform([key = cache_key, answer = std::move(answer)](auto* folders) {
    // Check and insertion share one block on the queue, so two refreshes of the same folder cannot
    // both find the key absent.
    if (!folders || folders->contains(key)) {
      answer(false);
      return;
    }
    (*folders)[key] = nova::data::now_date();
    answer(true);
  });
}

void VLMRefreshSingleFolderShadowOperation::avoid_refresh() {
  ::log_verbose("avoid_refresh " + cache_key);
  remove_mark();
  // Calls the base directly because this class's finish would remove the mark a second time.
  VLMBaseOperation::finish(folder_result_, std::nullopt);
}

void VLMRefreshSingleFolderShadowOperation::run_refresh() {
  auto chain = std::make_shared<VLMListSyncSingleFolderShadowOperation>();
  chain->refresh_info_result = folder_result_;
  chain->checked_history = false;
  vlm_make_independent_step(*chain);
  run_children({chain}, chain_mode::op_class, vlm_class<VLMListSyncSingleFolderShadowOperation>());
}

void VLMRefreshSingleFolderShadowOperation::finish(VLMValue result, std::optional<VLMError> error) {
  // Requested before the base finish, ahead of whatever the end of this operation sets off.
  remove_mark();
  VLMBaseOperation::finish(std::move(result), std::move(error));
}

void VLMRefreshSingleFolderShadowOperation::remove_mark() {
  // The key is copied into the block, which therefore does not depend on the operation still
  // existing.
  vlm_refreshing_folders().perform([key = cache_key](auto* folders) {
    if (folders) folders->erase(key);
  });
}
