// How the folder chain makes its three steps that talk to Gmail: the folder's counters, the
// thread-list sync and the listing of a server search's results. The built-in makers give the
// counters step (VLMSingleFolderInfoConnOperation), the thread-list sync
// (VLMListSyncThreadOperation) and the search roller (VLMListThreadsMessagesRollerOperation).
// Tests install makers of their own and put the built-in ones back with reset().
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Platform/Data/Value.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the search listing step is made with. Its result: the list of the messages it stored
// or found (a VLMValueList).
struct VLMSearchListingRequest {
  std::uint64_t max_results = 0;
  std::uint64_t max_gmail_fetch_results = 0;
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<nova::data::Date> olderThanDate;
  VLMSearchInfo search_info;
  std::string label_id;
  bool load_more = false;
};

struct VLMFolderChainSteps {
  std::function<VLMOperationPtr(std::shared_ptr<VLMFolderShadow> folder_shadow)> counters;
  // Its result: the list of the messages the sync stored (a VLMValueList).
  std::function<VLMOperationPtr(std::shared_ptr<VLMFolderShadow> folder_shadow, bool load_more, bool resync)>
      thread_list_sync;
  std::function<VLMOperationPtr(const VLMSearchListingRequest& request)> search_listing;

  // The makers in use (a copy).
  static VLMFolderChainSteps current();
  static void install(VLMFolderChainSteps steps);
  // Only the search lister.
  static void install_search_listing(std::function<VLMOperationPtr(const VLMSearchListingRequest&)> maker);
  // The built-in makers (a search lister installed with install_search_listing is kept).
  static void reset();
};
