#include "App/Startup/VLMMinimalStartupDoneOperation.h"

void VLMMinimalStartupDoneOperation::execute() {
  (cycle ? cycle : VLMAppCycleManager::shared())->start_cycle();
  (idle ? idle : VLMIdleManager::shared())->start();
  finish(VLMValue(), std::nullopt);
}
