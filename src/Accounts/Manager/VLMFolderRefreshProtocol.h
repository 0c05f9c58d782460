// What the account manager asks of the refresh cycle when a folder is selected. The refresh
// cycle installs itself on the manager; while none is installed no cycle runs.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"

class VLMFolderRefreshProtocol {
 public:
  virtual ~VLMFolderRefreshProtocol() = default;
  // True while the refresh cycle runs.
  virtual bool cycle_active() const = 0;
  // Refreshes the folder alone in the background (no folder type, account or search; neither
  // load more nor resync); returns at once.
  virtual void refresh_folder(const VLMFolderRef& folder) = 0;
};
