// Where the closing folder refresh of the modify and trash chains sends the refreshes it
// starts. The refresh cycle installs itself here (it owns the counters queue and the full
// folder refresh); until it does, the built-in target runs each counters refresh
// (VLMFolderInfoConnOperation) on a serial queue of its own and knows no running cycle, so no
// full refresh is started.
#pragma once

#include "Accounts/Manager/VLMFolderRefreshProtocol.h"
#include "Platform/Dispatch/OperationQueue.h"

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

// The built-in target.
class VLMActionDefaultFolderRefreshTarget : public VLMActionFolderRefreshTarget {
 public:
  static std::shared_ptr<VLMActionDefaultFolderRefreshTarget> shared();

  void refresh_folder_info(const VLMFolderRef& folder) override;
  bool cycle_active() const override { return false; }
  void refresh_folder(const VLMFolderRef& /*folder*/) override {}

  // The serial queue of the counters refreshes.
  nova::OperationQueue info_folder_queue{"info_folder_queue", 1};
};
