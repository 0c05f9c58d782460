/*
 * Settles on one list of snapshots, then runs one child per snapshot in that order.
 */
#include "Sync/Folders/VLMMultipleFolderInfoConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMSingleFolderInfoConnOperation.h"

void VLMMultipleFolderInfoConnOperation::execute() {
  std::optional<VLMFolderShadowList> shadows = folders_shadow;
  // A list that is set wins even when it is empty; the previous operation is then not asked.
  if (!shadows) {
    if (VLMOperationPtr previous = previous_operation()) shadows = previous->result().as<VLMFolderShadowList>();
  }
  if (!shadows) throw VLMError(data_error::missing_folder);

  VLMOperationList folders;
  for (const auto& shadow : *shadows) {
    auto folder = std::make_shared<VLMSingleFolderInfoConnOperation>();
    folder->folder_shadow = shadow;
    folders.push_back(std::move(folder));
  }
  // The children carry no value, so flattening their results leaves an empty list.
  run_children(folders, chain_mode::all_flat);
}
