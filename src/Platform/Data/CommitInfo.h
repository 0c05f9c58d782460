// What one commit changed: the objects it inserted, updated and deleted, each with the keys
// (attributes and relationships, either side of a link) that changed. Commit observers get it
// on the writer's thread right after the commit, before the transaction's success callback.
#pragma once

#include "Platform/Data/Model.h"
#include "Platform/Data/Object.h"

#include <bitset>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nova::data {

using PropertyMask = std::bitset<128>;

struct ChangedObject {
  ObjectId id;
  const Entity* entity = nullptr;
  PropertyMask keys;  // by Property::index of the entity's table

  bool changed(const Property& property) const { return property.index >= 0 && keys.test(property.index); }
  bool changed(std::string_view key) const {
    const Property* p = entity ? entity->property(key) : nullptr;
    return p && changed(*p);
  }
};

struct CommitInfo {
  std::uint64_t sequence = 0;  // counts the stack's commits, from 1
  std::vector<ChangedObject> inserted;
  std::vector<ChangedObject> updated;
  std::vector<ChangedObject> deleted;

  bool empty() const { return inserted.empty() && updated.empty() && deleted.empty(); }
};

}  // namespace nova::data
