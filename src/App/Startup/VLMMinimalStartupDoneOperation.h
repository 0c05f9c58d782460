// The start-up step "minimal_startup_done", run once the account manager is set up: starts the
// refresh cycle, then the IDLE manager. No result, no error.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "Sync/Idle/VLMIdleManager.h"

#include <memory>

class VLMMinimalStartupDoneOperation : public VLMBaseOperation {
 public:
  // The process-wide cycle unless set.
  std::shared_ptr<VLMAppCycleManager> cycle;
  // The process-wide IDLE manager unless set.
  std::shared_ptr<VLMIdleManager> idle;

  void execute() override;
};
