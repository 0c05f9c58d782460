#include "Accounts/Google/VLMThreadTrashGmailOperation.h"

nova::google::ServiceQuery VLMThreadTrashGmailOperation::build_query() {
  return vlm_gmail_write::batch_for(message_mode, thread_id, message_id, &vlm_gmail_write::trash);
}
