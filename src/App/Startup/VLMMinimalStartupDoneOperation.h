// The start-up step "minimal_startup_done", run once the account manager is set up: starts the
// refresh cycle. No result, no error.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Sync/Cycle/VLMAppCycleManager.h"

#include <memory>

class VLMMinimalStartupDoneOperation : public VLMBaseOperation {
 public:
  // The process-wide cycle unless set.
  std::shared_ptr<VLMAppCycleManager> cycle;

  void execute() override;
};
