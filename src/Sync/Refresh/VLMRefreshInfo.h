// The per-folder form of a refresh request, as the multi-folder refresh makes it for each folder:
// the folder's snapshot, the request's flags and search, and the refresh limits in force
// (VLMRefreshConfiguration) when it was made.
#pragma once

#include "Platform/Data/Value.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <cstdint>
#include <memory>
#include <optional>

class VLMRefreshInfo {
 public:
  // The limits taken from VLMRefreshConfiguration now.
  VLMRefreshInfo(std::shared_ptr<VLMFolderShadow> folder, bool load_more, bool resync,
                 std::optional<VLMSearchInfo> search_info);

  std::shared_ptr<VLMFolderShadow> refresh_info_folder;
  bool load_more = false;
  bool resync = false;
  std::optional<nova::data::Date> older_than_date;
  std::optional<VLMSearchInfo> search_info;
  std::uint64_t max_history_result = 0;
  std::uint64_t max_history_gmail_fetch_results = 0;
  std::uint64_t max_history_id_span_for_reset = 0;
  std::uint64_t max_list_result = 0;
  std::uint64_t max_list_gmail_fetch_results = 0;
  std::uint64_t max_sync_result = 0;
  std::uint64_t max_sync_gmail_fetch_results = 0;
};
