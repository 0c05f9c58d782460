/*
 * Keeps the part limit in one atomic, so shared() can run on one thread while set_shared() runs on
 * another.
 */
#include "Platform/Mail/MimeLimits.h"

#include <algorithm>
#include <atomic>

namespace nova::mail {
namespace {
std::atomic<std::size_t> g_max_parts{MimeLimits{}.max_parts};
}

MimeLimits MimeLimits::shared() { return MimeLimits{g_max_parts.load()}; }

void MimeLimits::set_shared(MimeLimits limits) { g_max_parts.store(std::max<std::size_t>(limits.max_parts, 1)); }

}  // namespace nova::mail
