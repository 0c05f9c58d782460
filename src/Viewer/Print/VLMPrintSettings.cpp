/*
 * Keeps one process-wide settings value behind a mutex. Readers get a copy, so a later
 * `set_shared` leaves the settings an operation already holds unchanged.
 */
#include "Viewer/Print/VLMPrintSettings.h"

#include <mutex>

namespace {

std::mutex& settings_lock() {
  static std::mutex lock;
  return lock;
}

VLMPrintSettings& stored() {
  static VLMPrintSettings settings;
  return settings;
}

}  // namespace

VLMPrintSettings VLMPrintSettings::shared() {
  std::lock_guard lock(settings_lock());
  return stored();
}

void VLMPrintSettings::set_shared(VLMPrintSettings settings) {
  std::lock_guard lock(settings_lock());
  stored() = std::move(settings);
}
