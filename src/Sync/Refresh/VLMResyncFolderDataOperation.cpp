/*
 * Looks the folder up again inside the running transaction and resets it there; unlike the dates
 * step, it treats a missing folder as nothing to do.
 */
#include "Sync/Refresh/VLMResyncFolderDataOperation.h"

#include "Store/Folders/VLMFolderUtility.h"

void VLMResyncFolderDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!folder_shadow) return;
  const VLMFolder folder = folder_shadow->folder.in(transaction);
  if (!folder) return;
  VLMFolderUtility::reset_folder(folder, transaction);
}
