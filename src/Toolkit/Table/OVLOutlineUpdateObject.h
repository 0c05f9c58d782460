// One place in an outline's tree that a batch of changes touches: the child at `index` of the
// object `parent` (absent for the top level).
#pragma once

#include "Core/Operations/VLMValue.h"

#include <cstdint>

class OVLOutlineUpdateObject {
 public:
  VLMValue parent;
  std::int64_t index = 0;
};
