/*
 * Turns the previous operation's result into label ids and builds one batch with a get query per
 * id. Both accepted input types lead to the same id list.
 */
#include "Sync/Folders/VLMFoldersInfoBatchGmailOperation.h"

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMFolderShadowList.h"
#include "Sync/Folders/VLMGmailLabelQueries.h"

#include <string>
#include <vector>

nova::google::ServiceQuery VLMFoldersInfoBatchGmailOperation::build_query() {
  const VLMOperationPtr previous = previous_operation();
  const VLMValue input = previous ? previous->result() : VLMValue();
  std::vector<std::string> ids;
  if (const auto* label_ids = input.get<std::vector<std::string>>()) {
    ids = *label_ids;
  } else if (const auto* shadows = input.get<VLMFolderShadowList>()) {
    for (const auto& shadow : *shadows) ids.push_back(shadow->gmail_label_id);
  } else {
    // Also reached without a previous operation, since the input is then an empty value.
    throw VLMError(data_error::missing_folders);
  }
  return vlm_gmail_write::batch_of(ids, &vlm_gmail_labels::get_query);
}
