#include "Accounts/Folders/VLMListFoldersGmailOperation.h"

nova::google::ServiceQuery VLMListFoldersGmailOperation::build_query() {
  return nova::google::Query::get("/gmail/v1/users/me/labels");
}
