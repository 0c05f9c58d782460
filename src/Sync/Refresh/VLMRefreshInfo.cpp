/*
 * Builds a per-folder request by taking over the folder, flags and search and copying the current
 * limits, so a later settings change does not reach it.
 */
#include "Sync/Refresh/VLMRefreshInfo.h"

#include "Sync/Refresh/VLMRefreshConfiguration.h"

// Each limit is a separate atomic load, so a request built while use_service_settings runs can mix
// old and new values. older_than_date is not a parameter and starts absent.
VLMRefreshInfo::VLMRefreshInfo(std::shared_ptr<VLMFolderShadow> folder, bool load_more, bool resync,
                               std::optional<VLMSearchInfo> search_info)
    : refresh_info_folder(std::move(folder)),
      load_more(load_more),
      resync(resync),
      search_info(std::move(search_info)),
      max_history_result(VLMRefreshConfiguration::max_history_result),
      max_history_gmail_fetch_results(VLMRefreshConfiguration::max_history_gmail_fetch_results),
      max_history_id_span_for_reset(VLMRefreshConfiguration::max_history_id_span_for_reset),
      max_list_result(VLMRefreshConfiguration::max_list_result),
      max_list_gmail_fetch_results(VLMRefreshConfiguration::max_list_gmail_fetch_results),
      max_sync_result(VLMRefreshConfiguration::max_sync_result),
      max_sync_gmail_fetch_results(VLMRefreshConfiguration::max_sync_gmail_fetch_results) {}
