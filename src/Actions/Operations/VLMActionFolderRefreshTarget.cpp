/*
 * Picks where folder refreshes go: an installed target wins, and otherwise a built-in one forwards
 * them to the refresh cycle manager. The installed pointer is shared state guarded by a mutex.
 * Callers get a shared pointer of their own, so replacing the target does not destroy one that is
 * still in use.
 */
#include "Actions/Operations/VLMActionFolderRefreshTarget.h"

#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Folders/VLMFolderInfoConnOperation.h"

#include <mutex>

namespace {

std::mutex target_mutex;
std::shared_ptr<VLMActionFolderRefreshTarget> installed_target;

}  // namespace

std::shared_ptr<VLMActionFolderRefreshTarget> VLMActionFolderRefreshTarget::shared() {
  {
    std::lock_guard lock(target_mutex);
    if (installed_target) return installed_target;
  }
  return VLMActionDefaultFolderRefreshTarget::shared();
}

void VLMActionFolderRefreshTarget::install(std::shared_ptr<VLMActionFolderRefreshTarget> target) {
  std::lock_guard lock(target_mutex);
  installed_target = std::move(target);
}

std::shared_ptr<VLMActionDefaultFolderRefreshTarget> VLMActionDefaultFolderRefreshTarget::shared() {
  // The pointer is allocated once and not deleted, so the target is not torn down with the other
  // statics at exit and late callers still find it.
  static auto* target = new std::shared_ptr<VLMActionDefaultFolderRefreshTarget>(
      std::make_shared<VLMActionDefaultFolderRefreshTarget>());
  return *target;
}

void VLMActionDefaultFolderRefreshTarget::refresh_folder_info(const VLMFolderRef& folder) {
  auto op = std::make_shared<VLMFolderInfoConnOperation>();
  op->folder = folder;
  op->set_complete_block(&VLMAppCycleManager::log_folder_info_error);
  VLMAppCycleManager::shared()->info_folder_queue.add_operation(op);
}

bool VLMActionDefaultFolderRefreshTarget::cycle_active() const { return VLMAppCycleManager::shared()->cycle_active(); }

void VLMActionDefaultFolderRefreshTarget::refresh_folder(const VLMFolderRef& folder) {
  VLMAppCycleManager::shared()->refresh_folder(folder);
}
