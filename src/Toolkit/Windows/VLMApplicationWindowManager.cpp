/*
 * Holds the one window manager of the process behind a mutex; the getter hands out a shared
 * pointer, so a caller's manager outlives its replacement.
 */
#include "Toolkit/Windows/VLMApplicationWindowManager.h"

#include <mutex>

namespace {
std::mutex mutex;
std::shared_ptr<VLMManageWindowControllerProtocol> manager_;
}  // namespace

std::shared_ptr<VLMManageWindowControllerProtocol> vlm_application_window_manager() {
  std::lock_guard lock(mutex);
  return manager_;
}

void vlm_set_application_window_manager(std::shared_ptr<VLMManageWindowControllerProtocol> manager) {
  std::lock_guard lock(mutex);
  manager_ = std::move(manager);
}
