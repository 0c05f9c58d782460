/*
 * Checks that both the label and its id are set before dereferencing them, then builds the patch
 * request.
 */
#include "Sync/Folders/VLMUpdateFolderGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMGmailLabelQueries.h"

nova::google::ServiceQuery VLMUpdateFolderGmailOperation::build_query() {
  if (!gmail_label || !folder_identifier) throw VLMError(data_error::missing_folder);
  return vlm_gmail_labels::patch_query(*folder_identifier, *gmail_label);
}
