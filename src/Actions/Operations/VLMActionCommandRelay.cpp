/*
 * Holds one process-wide runner behind a mutex and passes each command to it on the caller's
 * thread.
 */
#include "Actions/Operations/VLMActionCommandRelay.h"

#include "Core/Logging/VLMLog.h"

#include <mutex>
#include <string>

namespace {

std::mutex relay_mutex;
VLMActionCommandRelay::Runner& relay_runner() {
  static VLMActionCommandRelay::Runner runner;
  return runner;
}

}  // namespace

void VLMActionCommandRelay::install(Runner runner) {
  std::lock_guard lock(relay_mutex);
  relay_runner() = std::move(runner);
}

void VLMActionCommandRelay::run(vlm_action_type type, const VLMRunActionInfo::Refs<VLMThread>& threads) {
  Runner runner;
  {
    // The runner is copied under the lock and called after the lock is released, so a runner that
    // itself calls install or run does not deadlock.
    std::lock_guard lock(relay_mutex);
    runner = relay_runner();
  }
  if (!runner) {
    ::log_warn("command relay missing " + std::string(vlm_action_type_text(type)));
    return;
  }
  runner(type, threads);
}
