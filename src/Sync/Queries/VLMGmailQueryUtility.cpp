#include "Sync/Queries/VLMGmailQueryUtility.h"

#include "Core/Logging/VLMLog.h"

#include <chrono>

namespace {

// " before:" / " after:" and the date's whole seconds (the fraction dropped); nothing for a
// date before 1970, which the form cannot write.
void append_bound(std::string& query, const char* name, const std::optional<nova::data::Date>& date) {
  if (!date) return;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date->time_since_epoch()).count();
  if (seconds < 0) return;
  query += name;
  query += std::to_string(static_cast<unsigned long long>(seconds));
}

std::string trimmed_query(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::shared_ptr<VLMGmailQueryUtility::VLMGmailQueryInfo> VLMGmailQueryUtility::manage_search_query(
    const std::optional<VLMSearchInfo>& search_info, const std::optional<std::string>& label_id,
    const std::optional<nova::data::Date>& older_than, const std::optional<nova::data::Date>& newer_than) {
  auto info = std::make_shared<VLMGmailQueryInfo>();
  std::string query;
  bool has_search = false;
  if (search_info) {
    const std::optional<std::string>& text = search_info->query_text();
    if (text) {
      query = *text;
      has_search = true;
    }
  }
  append_bound(query, " before:", older_than);
  append_bound(query, " after:", newer_than);
  info->query = trimmed_query(query);
  if (!has_search && label_id && !label_id->empty() && *label_id != all_mail_label_id) info->labelIds = {*label_id};
  if (!info->query.empty()) log_verbose("manage_search_query: " + info->query);
  return info;
}
