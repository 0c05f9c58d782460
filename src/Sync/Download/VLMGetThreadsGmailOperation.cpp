/*
 * Builds one batch query from the thread ids and the format, and throws when the ids are unset.
 */
#include "Sync/Download/VLMGetThreadsGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"

nova::google::ServiceQuery VLMGetThreadsGmailOperation::build_query() {
  if (!thread_ids) throw VLMError(data_error::missing_thread);
  return vlm_gmail_get::threads(*thread_ids, format);
}
