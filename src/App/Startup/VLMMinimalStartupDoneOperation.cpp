#include "App/Startup/VLMMinimalStartupDoneOperation.h"

void VLMMinimalStartupDoneOperation::execute() {
  (cycle ? cycle : VLMAppCycleManager::shared())->start_cycle();
  finish(VLMValue(), std::nullopt);
}
