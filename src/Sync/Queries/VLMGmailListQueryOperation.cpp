#include "Sync/Queries/VLMGmailListQueryOperation.h"

namespace vlm_gmail_lists {

nova::google::Query list_query(const std::string& path, const VLMGmailQueryUtility::VLMGmailQueryInfo& info) {
  nova::net::HeaderList parameters;
  parameters.emplace_back("q", info.query);
  parameters.emplace_back("includeSpamTrash", info.includeSpamTrash ? "true" : "false");
  for (const std::string& id : info.labelIds) parameters.emplace_back("labelIds", id);
  return nova::google::Query::get(path, std::move(parameters));
}

}  // namespace vlm_gmail_lists
