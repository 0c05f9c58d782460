/*
 * Looks the folder up again inside the transaction before writing the flag, because the reference
 * may outlive the stored folder.
 */
#include "Sync/Folders/VLMChangeVisibilityFolderDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

void VLMChangeVisibilityFolderDataOperation::transaction_body(nova::data::Transaction& t) {
  const VLMFolder found = folder.in(t);
  if (!found) throw VLMError(data_error::missing_folder);
  found.set_folder_visible(folder_visiblex);
}
