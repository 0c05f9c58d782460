// The start-up step "minimal_startup_done", run once the account manager is set up, in order:
// the analytics event "accounts_" + the number of enabled accounts (sent from the main queue);
// the icon manager activated on the configuration's icons folder (icon_error.missing_path
// without one); a check that the configuration names the attachment cache
// (path_error.invalid_path without one); the delegate told that the interface may go live; the
// refresh cycle started, then the IDLE manager. A missing folder finishes the step with its
// error (the delegate hears startup_failed) and nothing after it runs.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "App/Startup/VLMStartupOperationProtocol.h"
#include "Core/Operations/VLMBaseOperation.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Idle/VLMIdleManager.h"

#include <memory>

class VLMConfig;
class VLMIconManager;

class VLMMinimalStartupDoneOperation : public VLMBaseOperation {
 public:
  // Each absent one is the process-wide one.
  std::shared_ptr<VLMAppCycleManager> cycle;
  std::shared_ptr<VLMIdleManager> idle;
  std::shared_ptr<VLMAccountManager> accounts;
  VLMIconManager* icons = nullptr;
  VLMConfig* config = nullptr;
  std::weak_ptr<VLMStartupOperationProtocol> startup_delegate;

  void execute() override;

  // The event's name for the enabled Gmail accounts of the manager (aliases and the unified
  // account left out). Main thread.
  static std::string accounts_event_name(VLMAccountManager& accounts);
};
