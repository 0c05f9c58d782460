// What the two Gmail list operations share: the search, the label and the date bounds that
// VLMGmailQueryUtility::manage_search_query turns into `q`, `labelIds` and `includeSpamTrash`,
// and the answer decoded (a threads.list or messages.list page). Paging (page_token,
// gmail_max_results) is the query base's; one operation asks for one page.
#pragma once

#include "Accounts/Google/VLMDecodedQueryGmailOperation.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/Queries/VLMGmailQueryUtility.h"

#include <optional>
#include <string>

namespace vlm_gmail_lists {

inline VLMGmailThreadList threads(const std::string& text) { return vlm_gmail_json::thread_list_from_json(text); }
inline VLMGmailMessageList messages(const std::string& text) { return vlm_gmail_json::message_list_from_json(text); }

// A GET of `path` for "me" with the builder's parameters (`q` always, empty or not).
nova::google::Query list_query(const std::string& path, const VLMGmailQueryUtility::VLMGmailQueryInfo& info);

}  // namespace vlm_gmail_lists

template <class T, T (*Decode)(const std::string&)>
class VLMGmailListQueryOperation : public VLMDecodedQueryGmailOperation<T, Decode> {
 public:
  // Only mail before (after) the date is listed.
  std::optional<nova::data::Date> olderThanDate;
  std::optional<nova::data::Date> newerThanDate;
  // The Gmail label to list.
  std::optional<std::string> label_id;
  // The search whose text is sent.
  std::optional<VLMSearchInfo> search_info;

 protected:
  nova::google::Query make_list_query(const std::string& path, const std::optional<std::string>& label) const {
    const auto info = VLMGmailQueryUtility::manage_search_query(search_info, label, olderThanDate, newerThanDate);
    return vlm_gmail_lists::list_query(path, *info);
  }
};
