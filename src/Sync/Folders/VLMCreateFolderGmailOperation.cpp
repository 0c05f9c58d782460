/*
 * Builds the create request from the label, refusing a missing one before the label is
 * dereferenced.
 */
#include "Sync/Folders/VLMCreateFolderGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMGmailLabelQueries.h"

nova::google::ServiceQuery VLMCreateFolderGmailOperation::build_query() {
  if (!gmail_label) throw VLMError(data_error::missing_folder);
  return vlm_gmail_labels::create_query(*gmail_label);
}
