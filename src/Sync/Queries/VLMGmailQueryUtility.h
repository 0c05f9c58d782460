// The one builder of the search text `q`, the label filter `labelIds` and `includeSpamTrash` of
// every Gmail list query (threads.list, messages.list).
#pragma once

#include "Platform/Data/Value.h"
#include "Store/Queries/VLMSearchInfo.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMGmailQueryUtility {
 public:
  class VLMGmailQueryInfo {
   public:
    std::string query;              // `q`
    bool includeSpamTrash = false;  // never set by the builder
    std::vector<std::string> labelIds;
  };

  // The search's text (the suggestion's when its flag is set; an empty text counts as a
  // search), then " before:" and " after:" with the bounds in whole seconds since 1970 UTC,
  // blanks and tabs trimmed from both ends. The label filter holds the label id only without a
  // search, and never for an absent or empty id or the exact text "ALL MAIL" (the local All
  // Mail folder). A bound before 1970 is left out. Logs "manage_search_query: " + q (verbose)
  // when q is not empty.
  static std::shared_ptr<VLMGmailQueryInfo> manage_search_query(const std::optional<VLMSearchInfo>& search_info,
                                                                const std::optional<std::string>& label_id,
                                                                const std::optional<nova::data::Date>& older_than,
                                                                const std::optional<nova::data::Date>& newer_than);

  // The label id of the local All Mail folder, which no Gmail request names.
  static constexpr const char* all_mail_label_id = "ALL MAIL";
};
