#include "Accounts/Google/VLMMessageBatchModifyGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMMessageBatchModifyGmailOperation::build_query() {
  if (!message_id) throw VLMError(action_error::missing_messageid);
  if (vlm_gmail_write::count(folder_add_id) + vlm_gmail_write::count(folder_remove_id) == 0) {
    throw VLMError(action_error::missing_folderid);
  }
  return vlm_gmail_write::batch_modify(*message_id, folder_add_id, folder_remove_id);
}
