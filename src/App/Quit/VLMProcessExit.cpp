/*
 * Holds the store until the process ends, then stops the workers, closes the store, writes out
 * what is buffered and exits, in that order.
 */
#include "App/Quit/VLMProcessExit.h"

#include "App/Quit/VLMWorkersStop.h"
#include "Core/Logging/VLMLog.h"
#include "Core/Singletons/VLMLogger.h"
#include "Platform/Data/Stack.h"
#include "Platform/System/UserDefaults.h"

#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::mutex kept_mutex;
std::shared_ptr<nova::data::Stack>& kept_store() {
  static auto* kept = new std::shared_ptr<nova::data::Stack>();  // left to the end of the process
  return *kept;
}

}  // namespace

void vlm_close_store_at_exit(std::shared_ptr<nova::data::Stack> stack) {
  std::lock_guard lock(kept_mutex);
  kept_store() = std::move(stack);
}

void vlm_exit_process(int status) {
  const bool stopped = vlm_stop_workers(vlm_exit_worker_cap);
  std::shared_ptr<nova::data::Stack> stack;
  {
    std::lock_guard lock(kept_mutex);
    // Moving empties the slot, and the close below then runs without the lock.
    stack = std::move(kept_store());
  }
  if (stack && stopped) {
    if (stack->close()) {
      log_info("quit: store file closed");
    } else {
      log_error("quit: store file closed, its log not cut");
    }
  } else if (stack) {
    log_error("quit: workers still busy, the store file is left open");
  }
  nova::UserDefaults::standard().synchronize_if_changed();
  // Flushed after the close, so that the lines logged above are written too.
  VLMLogger::shared().flush();
  // _exit does not flush stdio buffers, so this has to come first.
  std::fflush(nullptr);
  _exit(status);
}
