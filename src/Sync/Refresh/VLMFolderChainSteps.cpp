#include "Sync/Refresh/VLMFolderChainSteps.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Download/VLMListThreadsMessagesRollerOperation.h"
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

VLMOperationPtr make_search_listing(const VLMSearchListingRequest& request) {
  auto roller = std::make_shared<VLMListThreadsMessagesRollerOperation>();
  roller->max_results = request.max_results;
  roller->max_gmail_fetch_results = request.max_gmail_fetch_results;
  roller->folder_shadow = request.folder_shadow;
  roller->olderThanDate = request.olderThanDate;
  roller->load_more = request.load_more;
  if (!request.label_id.empty()) roller->label_id = request.label_id;
  roller->search_info = request.search_info;
  roller->list_thread = request.search_info.list_thread;
  return roller;
}

std::mutex steps_mutex;

VLMFolderChainSteps& installed_steps() {
  static VLMFolderChainSteps steps{make_counters, make_thread_list_sync, make_search_listing};
  return steps;
}

std::function<VLMOperationPtr(const VLMSearchListingRequest&)>& installed_search_listing() {
  static std::function<VLMOperationPtr(const VLMSearchListingRequest&)> maker = make_search_listing;
  return maker;
}

}  // namespace

VLMFolderChainSteps VLMFolderChainSteps::current() {
  std::lock_guard lock(steps_mutex);
  return installed_steps();
}

void VLMFolderChainSteps::install(VLMFolderChainSteps steps) {
  std::lock_guard lock(steps_mutex);
  installed_steps() = std::move(steps);
}

void VLMFolderChainSteps::install_search_listing(std::function<VLMOperationPtr(const VLMSearchListingRequest&)> maker) {
  std::lock_guard lock(steps_mutex);
  installed_search_listing() = maker ? std::move(maker) : make_search_listing;
  installed_steps().search_listing = installed_search_listing();
}

void VLMFolderChainSteps::reset() {
  std::lock_guard lock(steps_mutex);
  installed_steps() = VLMFolderChainSteps{make_counters, make_thread_list_sync, installed_search_listing()};
}
