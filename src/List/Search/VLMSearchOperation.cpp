/*
 * Builds and starts the chain of a server search: execute checks its input, then passes the steps
 * from make_steps to run_children.
 */
#include "List/Search/VLMSearchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "List/Search/VLMCreateSavedSearchDataOperation.h"
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"

VLMOperationList VLMSearchOperation::make_steps() {
  auto save = std::make_shared<VLMCreateSavedSearchDataOperation>();
  save->search_info = search_info;
  auto refresh = std::make_shared<VLMMultiRefreshFolderOperation>();
  refresh->multiple_refresh_info = std::make_shared<VLMMultipleRefreshInfo>(
      search_info->folder, std::nullopt, VLMAccountRef(), *search_info, false, false);
  return {save, refresh};
}

// Both checks must stay ahead of make_steps, which dereferences search_info with no test of its
// own.
void VLMSearchOperation::execute() {
  if (!search_info) throw VLMError(data_error::missing_search_info);
  if (!search_info->folder) throw VLMError(data_error::missing_folder);
  run_children(make_steps(), chain_mode::none);
}
