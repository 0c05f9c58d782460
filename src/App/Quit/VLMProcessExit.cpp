#include "App/Quit/VLMProcessExit.h"

#include "Core/Singletons/VLMLogger.h"
#include "Platform/System/UserDefaults.h"

#include <cstdio>
#include <unistd.h>

void vlm_exit_process(int status) {
  nova::UserDefaults::standard().synchronize_if_changed();
  VLMLogger::shared().flush();
  std::fflush(nullptr);
  _exit(status);
}
