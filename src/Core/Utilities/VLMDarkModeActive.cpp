/*
 * Keeps one process-wide flag in a relaxed atomic, since it orders no other data.
 */
#include "Core/Utilities/VLMDarkModeActive.h"

#include <atomic>

namespace {
std::atomic<bool> active{false};
}

bool dark_mode_active() { return active.load(std::memory_order_relaxed); }
void set_dark_mode_active(bool value) { active.store(value, std::memory_order_relaxed); }
