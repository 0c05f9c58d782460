// Where the closing folder refresh of the modify and trash chains sends the refreshes it
// starts. The built-in target is the refresh cycle (VLMAppCycleManager): counters refreshes
// (VLMFolderInfoConnOperation) go to its info_folder_queue, full refreshes to its refresh, and
// it answers whether the cycle runs. Tests install targets of their own.
#pragma once

#include "Accounts/Manager/VLMFolderRefreshProtocol.h"

#include <memory>

class VLMActionFolderRefreshTarget : public VLMFolderRefreshProtocol {
 public:
  // Queues a counters refresh of the folder; a failure is logged "folder_info " + the error.
  // Returns at once.
  virtual void refresh_folder_info(const VLMFolderRef& folder) = 0;

  // The installed target, or the built-in one.
  static std::shared_ptr<VLMActionFolderRefreshTarget> shared();
  // Installs a target (null: back to the built-in one).
  static void install(std::shared_ptr<VLMActionFolderRefreshTarget> target);
};

// The built-in target: the process-wide refresh cycle.
class VLMActionDefaultFolderRefreshTarget : public VLMActionFolderRefreshTarget {
 public:
  static std::shared_ptr<VLMActionDefaultFolderRefreshTarget> shared();

  void refresh_folder_info(const VLMFolderRef& folder) override;
  bool cycle_active() const override;
  void refresh_folder(const VLMFolderRef& folder) override;
};
