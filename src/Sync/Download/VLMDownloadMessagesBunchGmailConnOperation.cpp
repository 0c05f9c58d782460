/*
 * Reduces the messages to their ids for one batch query; entries without an id are skipped
 * silently, while an unset list throws.
 */
#include "Sync/Download/VLMDownloadMessagesBunchGmailConnOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"

nova::google::ServiceQuery VLMDownloadMessagesBunchGmailConnOperation::build_query() {
  if (!gmail_messages) throw VLMError(data_error::missing_messages);
  std::vector<std::string> ids;
  for (const VLMGmailMessage& message : *gmail_messages)
    if (message.id) ids.push_back(*message.id);
  return vlm_gmail_get::messages(ids, format);
}
