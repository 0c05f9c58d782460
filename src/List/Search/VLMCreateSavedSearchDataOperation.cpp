#include "List/Search/VLMCreateSavedSearchDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Queries/VLMSavedSearchUtility.h"

void VLMCreateSavedSearchDataOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!search_info) throw VLMError(data_error::missing_search_info);
  if (!search_info->search_string || search_info->search_string->empty()) return;
  VLMSavedSearchUtility::save_search(*search_info->search_string, transaction);
  VLMSavedSearchUtility::prune_saved_searches(transaction);
}
