// One reported change of one listed object: the object and the position the monitor gave with
// it (new for an insertion, old for a deletion and an update, the source of a move) and, for a
// move, its destination. Equal when object and position are; ordered by position.
#pragma once

#include "Platform/Data/Object.h"

#include <compare>
#include <cstdint>
#include <optional>

struct VLMIndexPath {
  std::int64_t section = 0;
  std::int64_t item = 0;
  friend auto operator<=>(const VLMIndexPath&, const VLMIndexPath&) = default;
};

class VLMOVLIndexPathObject {
 public:
  nova::data::ObjectId object;
  VLMIndexPath index_path;
  std::optional<VLMIndexPath> to_index_path;

  friend bool operator==(const VLMOVLIndexPathObject& a, const VLMOVLIndexPathObject& b) {
    return a.object == b.object && a.index_path == b.index_path;
  }
  friend std::weak_ordering operator<=>(const VLMOVLIndexPathObject& a, const VLMOVLIndexPathObject& b) {
    return a.index_path <=> b.index_path;
  }
};
