// A record of one batch of changes of an outline's tree, named by its guid: the places inserted
// and deleted and the rows updated. It only carries the data; the outline itself takes changes of
// its tree through a reload.
#pragma once

#include "Toolkit/Table/OVLOutlineUpdateObject.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class OVLOutlineUpdater {
 public:
  std::chrono::system_clock::time_point date;
  std::string guid;
  std::vector<OVLOutlineUpdateObject> to_insert;
  std::vector<OVLOutlineUpdateObject> to_delete;
  std::set<std::int64_t> to_update;

  // Batches with the same guid are the same batch.
  friend bool operator==(const OVLOutlineUpdater& a, const OVLOutlineUpdater& b) { return a.guid == b.guid; }
};
