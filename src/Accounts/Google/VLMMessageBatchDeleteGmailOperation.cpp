#include "Accounts/Google/VLMMessageBatchDeleteGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMMessageBatchDeleteGmailOperation::build_query() {
  if (!message_id) throw VLMError(action_error::missing_messageid);
  return vlm_gmail_write::batch_delete(*message_id);
}
