// The server search of a folder: one VLMListThreadsMessagesOperation per page, run one at a
// time, paged on each page's users.threads.list answer (its nextPageToken, its threads
// counted) until max_results threads have been counted. Result: the VLMMessageShadow values
// every page stored, or the first page error.
#pragma once

#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Roller/VLMThreadListRollerOperation.h"

#include <memory>
#include <optional>
#include <string>

class VLMListThreadsMessagesRollerOperation : public VLMThreadListRollerOperation {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<nova::data::Date> olderThanDate;
  bool load_more = false;
  std::optional<std::string> label_id;
  std::optional<VLMSearchInfo> search_info;
  bool list_thread = true;

  // Pages get olderThanDate, or on load more the folder's oldest stored message date.
  VLMOperationPtr make_operation(const std::optional<std::string>& page_token) override;
};
