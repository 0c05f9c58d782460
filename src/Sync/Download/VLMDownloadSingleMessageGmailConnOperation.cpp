/*
 * Builds the query for one message from its id and the format, and throws when the id is unset.
 */
#include "Sync/Download/VLMDownloadSingleMessageGmailConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"

nova::google::ServiceQuery VLMDownloadSingleMessageGmailConnOperation::build_query() {
  if (!gmail_message_id) throw VLMError(data_error::missing_messageid);
  return vlm_gmail_get::message(*gmail_message_id, format);
}
