// How the last swipe on a row ended.
#pragma once

#include <cstdint>

enum class row_action_type : std::uint8_t {
  none = 0,      // no swipe has ended on the row
  cancel = 1,    // the last swipe slid back
  left = 2,      // the row's action fired with a swipe toward the left
  right = 3,     // fired toward the right
  external = 4,  // never set by the toolkit
};
