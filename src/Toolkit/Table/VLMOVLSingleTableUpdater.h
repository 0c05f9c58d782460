// One change set of a list monitor: what one commit inserted, deleted, updated on screen and
// moved, bound to the identity of the list its owner showed when it was opened. Each list keeps
// the order in which the monitor reported. Equal by identity alone.
#pragma once

#include "Toolkit/Table/VLMOVLIndexPathObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class VLMOVLSingleTableUpdater {
 public:
  std::optional<std::string> guid;
  std::int64_t section = 0;
  std::vector<VLMOVLIndexPathObject> to_insert;
  std::vector<VLMOVLIndexPathObject> to_delete;
  std::vector<VLMOVLIndexPathObject> to_reload;
  std::vector<VLMOVLIndexPathObject> to_move;

  bool empty() const { return to_insert.empty() && to_delete.empty() && to_reload.empty() && to_move.empty(); }
  friend bool operator==(const VLMOVLSingleTableUpdater& a, const VLMOVLSingleTableUpdater& b) {
    return a.guid == b.guid;
  }
};
