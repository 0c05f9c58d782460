/*
 * Builds the get request from the label id, refusing a missing one before it is dereferenced.
 */
#include "Sync/Folders/VLMGetFolderGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMGmailLabelQueries.h"

nova::google::ServiceQuery VLMGetFolderGmailOperation::build_query() {
  if (!folder_identifier) throw VLMError(data_error::missing_folder);
  return vlm_gmail_labels::get_query(*folder_identifier);
}
