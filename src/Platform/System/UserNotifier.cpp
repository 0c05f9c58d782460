/*
 * Keeps the process's one notifier behind a mutex: install replaces it, and shared hands out a
 * counted reference, so a caller's notifier outlives a later install.
 */
#include "Platform/System/UserNotifier.h"

#include <mutex>

namespace nova {
namespace {

std::mutex notifier_mutex;
std::shared_ptr<UserNotifier>& installed_notifier() {
  static std::shared_ptr<UserNotifier> notifier;
  return notifier;
}

}  // namespace

std::shared_ptr<UserNotifier> UserNotifier::shared() {
  std::lock_guard lock(notifier_mutex);
  return installed_notifier();
}

void UserNotifier::install(std::shared_ptr<UserNotifier> notifier) {
  std::lock_guard lock(notifier_mutex);
  installed_notifier() = std::move(notifier);
}

}  // namespace nova
