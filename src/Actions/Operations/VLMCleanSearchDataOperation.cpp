/*
 * Runs three search clean-ups in the caller's transaction and adds up their counts.
 */
#include "Actions/Operations/VLMCleanSearchDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Queries/VLMSearchQueryUtility.h"

std::int64_t VLMCleanSearchDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // Checked before anything is deleted, and required even with wipe_all, as both calls below
  // dereference it.
  if (!search_index) throw VLMError(data_error::missing_search_index);
  const std::int64_t suggestions = VLMSearchQueryUtility::delete_suggestions(transaction);
  const std::int64_t threads = VLMSearchQueryUtility::delete_search_threads(*search_index, wipe_all, transaction);
  const std::int64_t tags = VLMSearchQueryUtility::reset_search_tags(*search_index, wipe_all, transaction);
  return suggestions + threads + tags;
}
