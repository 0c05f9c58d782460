/*
 * Turns the previous step's folder list into one refresh per folder, each with its own request
 * object but the same flags and search, and runs them as children.
 */
#include "Sync/Refresh/VLMRefreshMultipleFolderShadowOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Sync/Folders/VLMFolderShadowList.h"
#include "Sync/Refresh/VLMRefreshSingleFolderShadowOperation.h"

void VLMRefreshMultipleFolderShadowOperation::execute() {
  const VLMOperationPtr before = previous_operation();
  const VLMValue folders = before ? before->result() : VLMValue();
  // Points into folders, so that local has to live until the loop ends. An empty list is accepted;
  // only a missing or differently typed result throws.
  const auto* shadows = folders.get<VLMFolderShadowList>();
  if (!shadows) throw VLMError(data_error::missing_folders);
  VLMOperationList refreshes;
  for (const std::shared_ptr<VLMFolderShadow>& shadow : *shadows) {
    auto refresh = std::make_shared<VLMRefreshSingleFolderShadowOperation>();
    refresh->refresh_info = std::make_shared<VLMRefreshInfo>(shadow, load_more, resync, search_info);
    vlm_make_independent_step(*refresh);
    refreshes.push_back(refresh);
  }
  run_children(refreshes, chain_mode::all);
}
