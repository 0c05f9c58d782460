/*
 * Sets the window's decorations and fixed size at construction, and identifies the instance by its
 * address in the log.
 */
#include "Preferences/Window/VLMPreferenceWindow.h"

#include "Core/Logging/VLMLog.h"

#include <cstdio>

VLMPreferenceWindow::VLMPreferenceWindow() {
  set_decorated(true);
  set_deletable(true);
  set_resizable(false);
}

VLMPreferenceWindow::~VLMPreferenceWindow() { log_verbose("deinit " + description()); }

std::string VLMPreferenceWindow::description() const {
  // A 64-bit address takes 19 characters: 0x, 16 digits and the terminator.
  char address[32];
  std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
  return std::string("<VLMPreferenceWindow: ") + address + ">";
}
