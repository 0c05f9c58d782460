#include "Sync/Refresh/VLMFolderChainSteps.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Folders/VLMSingleFolderInfoConnOperation.h"
#include "Sync/ListSync/VLMListSyncThreadOperation.h"

#include <mutex>

namespace {

VLMOperationPtr make_counters(std::shared_ptr<VLMFolderShadow> folder_shadow) {
  auto counters = std::make_shared<VLMSingleFolderInfoConnOperation>();
  counters->folder_shadow = std::move(folder_shadow);
  return counters;
}

VLMOperationPtr make_thread_list_sync(std::shared_ptr<VLMFolderShadow> folder_shadow, bool load_more, bool resync) {
  auto sync = std::make_shared<VLMListSyncThreadOperation>();
  sync->folder_shadow = std::move(folder_shadow);
  sync->load_more = load_more;
  sync->resync = resync;
  return sync;
}

VLMOperationPtr make_missing_search_listing(const VLMSearchListingRequest&) {
  auto missing = std::make_shared<VLMBaseOperation>();
  missing->set_execute_block([](VLMBaseOperation&) { throw VLMError(operation_error::not_implemented); });
  return missing;
}

std::mutex steps_mutex;

VLMFolderChainSteps& installed() {
  static VLMFolderChainSteps steps{make_counters, make_thread_list_sync, make_missing_search_listing};
  return steps;
}

std::function<VLMOperationPtr(const VLMSearchListingRequest&)>& installed_search_listing() {
  static std::function<VLMOperationPtr(const VLMSearchListingRequest&)> maker = make_missing_search_listing;
  return maker;
}

}  // namespace

VLMFolderChainSteps VLMFolderChainSteps::current() {
  std::lock_guard lock(steps_mutex);
  return installed();
}

void VLMFolderChainSteps::install(VLMFolderChainSteps steps) {
  std::lock_guard lock(steps_mutex);
  installed() = std::move(steps);
}

void VLMFolderChainSteps::install_search_listing(std::function<VLMOperationPtr(const VLMSearchListingRequest&)> maker) {
  std::lock_guard lock(steps_mutex);
  installed_search_listing() = maker ? std::move(maker) : make_missing_search_listing;
  installed().search_listing = installed_search_listing();
}

void VLMFolderChainSteps::reset() {
  std::lock_guard lock(steps_mutex);
  installed() = VLMFolderChainSteps{make_counters, make_thread_list_sync, installed_search_listing()};
}
