/*
 * Turns one request into a chain of two steps and hands its fields to them: what to refresh goes
 * to the first, how to refresh it to the second.
 */
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMUnrollFolderMultipleUtilityOperation.h"
#include "Sync/Refresh/VLMRefreshMultipleFolderShadowOperation.h"

void VLMMultiRefreshFolderOperation::execute() {
  if (!multiple_refresh_info) throw VLMError(data_error::missing_multiple_refresh_info);
  auto unroll = std::make_shared<VLMUnrollFolderMultipleUtilityOperation>();
  unroll->folder_typez = multiple_refresh_info->folder_type;
  unroll->folder_type_account = multiple_refresh_info->folder_type_account;
  unroll->folder = multiple_refresh_info->folder;
  // Gets no folder list here: it reads the result of the step before it, so unroll must stay first
  // in the chain.
  auto folders = std::make_shared<VLMRefreshMultipleFolderShadowOperation>();
  folders->search_info = multiple_refresh_info->search_info;
  folders->load_more = multiple_refresh_info->load_more;
  folders->resync = multiple_refresh_info->resync;
  run_children({unroll, folders}, chain_mode::last);
}
