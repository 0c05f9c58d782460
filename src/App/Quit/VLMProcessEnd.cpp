#include "App/Quit/VLMProcessEnd.h"

#include "Actions/Manager/VLMActionManager.h"
#include "Actions/Manager/VLMComposerLauncher.h"
#include "App/Quit/VLMProcessExit.h"
#include "Core/Logging/VLMLog.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <string>

void VLMProcessEnd::finish(VLMActionManager& actions, std::function<void()> exit) {
  if (started_) return;
  started_ = true;
  actions_ = &actions;
  exit_ = std::move(exit);
  log_info("quit: finishing");
  wait_for_saves_and_records();
}

void VLMProcessEnd::wait_for_saves_and_records() {
  const auto launcher = VLMComposerLauncher::shared();
  // A committed save asks for its upload at once: its record is made a moment later.
  const int saves = launcher ? launcher->pending_composer_saves() : 0;
  const int handing_over = actions_->handing_over();
  if (saves > 0 || handing_over > 0) {
    // Every few seconds of waiting the log says what is waited for.
    if (++polls_ % wait_report_polls == 0) {
      log_info("quit: waiting for " + std::to_string(saves) + " composer saves and " + std::to_string(handing_over) +
               " commands");
    }
    auto self = shared_from_this();
    nova::DispatchQueue::main()->after(save_poll, [self] { self->wait_for_saves_and_records(); });
    return;
  }
  drain_store();
}

void VLMProcessEnd::drain_store() {
  auto self = shared_from_this();
  const auto stack = nova::data::Stack::default_stack();
  if (!stack) {
    close_and_exit();
    return;
  }
  // Off the main thread: a transaction's completion may still hop to the main queue.
  nova::DispatchQueue::global()->async([self, stack] {
    stack->drain();
    nova::DispatchQueue::main()->async([self] { self->close_and_exit(); });
  });
}

void VLMProcessEnd::close_and_exit() {
  if (auto stack = nova::data::Stack::default_stack()) {
    nova::data::Stack::set_default_stack(nullptr);
    vlm_close_store_at_exit(std::move(stack));
    log_info("quit: store closed");
  }
  log_flush();
  ended_ = true;
  if (auto exit = std::move(exit_)) exit();
}
