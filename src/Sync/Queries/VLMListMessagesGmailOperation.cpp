#include "Sync/Queries/VLMListMessagesGmailOperation.h"

nova::google::ServiceQuery VLMListMessagesGmailOperation::build_query() {
  return make_list_query("/gmail/v1/users/me/messages", label_id);
}
