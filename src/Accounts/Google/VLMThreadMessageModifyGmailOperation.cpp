#include "Accounts/Google/VLMThreadMessageModifyGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMThreadMessageModifyGmailOperation::build_query() {
  if (vlm_gmail_write::count(folder_add_id) + vlm_gmail_write::count(folder_remove_id) == 0) {
    throw VLMError(action_error::missing_folderid);
  }
  return vlm_gmail_write::batch_for(message_mode, thread_id, message_id,
                                    [this](vlm_gmail_write::target kind, const std::string& id) {
                                      return vlm_gmail_write::modify(kind, id, folder_add_id, folder_remove_id);
                                    });
}
