// Wall-clock time in the units Google's APIs use.
#pragma once

#include <chrono>
#include <cstdint>

namespace nova::google_fake {

inline std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace nova::google_fake
