// The related objects a list monitor follows: every entity its predicate or its sort reads
// through a relationship ("thread.is_thread_trash", "folder.account.accountState",
// "shelves ANY label"), the keys of that entity that are read, and how to find the listed
// objects that reach one of its objects. A commit that changes such a key (or deletes such an
// object) can move rows of the list, or take them in or out, without touching them.
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Predicate.h"

#include <string>
#include <vector>

namespace nova::data::monitor {

struct Dependency {
  const Entity* entity = nullptr;    // objects of this entity (or of a sub-entity) ...
  PropertyMask keys;                 // ... and the keys of theirs the list reads
  std::vector<std::string> through;  // to-many key paths (ANY), outermost first, down to the scope of `path`
  std::string path;                  // to-one key path from that scope to the object; empty: the member itself

  // True when the changed object is one of these and changed a key the list reads; a deleted
  // object always counts.
  bool follows(const ChangedObject& changed, bool deleted) const;
  // A predicate over the listed entity: the object reaches one of `objects` this way.
  Predicate reaching(std::vector<Argument> objects) const;
};

// The dependencies of a fetch of `listed`, one per related entity and way of reaching it.
// Key paths the model does not know are left out (the fetch itself reports them).
std::vector<Dependency> dependencies_of(const Entity& listed, const FetchRequest& request);

}  // namespace nova::data::monitor
