#include "Sync/Queries/VLMListThreadsGmailOperation.h"

nova::google::ServiceQuery VLMListThreadsGmailOperation::build_query() {
  std::optional<std::string> label = label_id;
  if (label == VLMGmailQueryUtility::all_mail_label_id) label.reset();
  nova::google::Query query = make_list_query("/gmail/v1/users/me/threads", label);
  for (const auto& [name, value] : query.parameters)
    if (name == "q") cache_query = value;
  return query;
}
