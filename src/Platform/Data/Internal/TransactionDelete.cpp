// Deletion with the delete rules: the objects a cascade reaches are gathered first, deny rules
// are checked on all of them, the delete hooks run while the graph is intact, and only then are
// the objects unlinked and marked.
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/StoreError.h"

#include <unordered_set>

namespace nova::data::detail {

// The list is taken from the stack once, under hooks_mutex, and used from then on without the
// lock, so delete_object runs the hooks with the mutex free.
const std::vector<std::pair<const Entity*, DeleteHook>>& TransactionImpl::delete_hooks() {
  if (!delete_hooks_) {
    std::lock_guard lock(stack_.hooks_mutex);
    delete_hooks_ = stack_.delete_hooks;
  }
  return *delete_hooks_;
}

void TransactionImpl::delete_object(ObjectState* root) {
  require_write();
  if (root->deleted) return;
  ensure_loaded(root);

  std::vector<ObjectState*> order;
  std::unordered_set<ObjectState*> closure;
  std::vector<ObjectState*> pending{root};
  while (!pending.empty()) {
    ObjectState* s = pending.back();
    pending.pop_back();
    // The closure test ends cycles: if A and B cascade to each other, A is popped again after B
    // and skipped. Targets already deleted or without a row are passed over rather than refused.
    if (s->deleted || closure.count(s) || !try_load(s)) continue;
    closure.insert(s);
    order.push_back(s);
    for (const Relationship* r : s->entity->relationships()) {
      if (r->storage == LinkStorage::key_here) {
        if (r->rule == DeleteRule::cascade) {
          if (ObjectState* t = to_one(s, *r)) pending.push_back(t);
        }
        continue;
      }
      // Read for every set-backed relationship, cascading or not: the unlinking loop below takes
      // s->set(...).members as it is and loads nothing itself.
      MemberSet& set = members(s, *r);
      if (r->rule == DeleteRule::cascade) {
        for (ObjectState* m : set.members) pending.push_back(m);
      }
    }
  }

  for (ObjectState* s : order) {
    for (const Relationship* r : s->entity->relationships()) {
      if (r->rule != DeleteRule::deny) continue;
      std::vector<ObjectState*> related;
      if (r->storage == LinkStorage::key_here) {
        if (ObjectState* t = to_one(s, *r)) related.push_back(t);
      } else {
        for (ObjectState* m : members(s, *r).members) related.push_back(m);
      }
      for (ObjectState* m : related) {
        // An object that goes in the same delete does not block it; only a related object that
        // would survive does. Nothing is marked or unlinked yet when this throws.
        if (!m->deleted && !closure.count(m)) {
          throw StoreError(StoreErrorCode::delete_denied, "a " + s->entity->name() + " cannot be deleted while its " +
                                                              r->name + " holds objects");
        }
      }
    }
  }

  const auto& hooks = delete_hooks();
  if (!hooks.empty()) {
    for (ObjectState* s : order) {
      Object object = handle(s);
      for (const auto& [entity, hook] : hooks) {
        if (s->entity->is_kind_of(*entity)) hook(object);
      }
    }
  }

  // All are marked before the first is unlinked, so that the loop below can tell survivors from
  // objects going with them and leaves the keys of the latter alone.
  for (ObjectState* s : order) {
    s->deleted = true;
    if (!savepoints_.empty()) deleted_inside_.push_back(s);
  }

  for (ObjectState* s : order) {
    for (const Relationship* r : s->entity->relationships()) {
      const Relationship* inverse = r->inverse;
      switch (r->storage) {
        case LinkStorage::key_here: {
          const auto* id = std::get_if<std::int64_t>(&s->cells[r->column]);
          if (!id || !inverse) break;
          ObjectState* t = state_for(*r->target->table(), *id);
          // state_for gives t without reading its row, and a set that was never loaded needs no
          // correction here.
          if (MemberSet* m = t->loaded_set(inverse->member_set)) m->members.erase(s);
          if (!t->deleted) mark_changed(t, inverse->property);
          break;
        }
        case LinkStorage::key_there: {
          // Walks a copy, since clearing a member's key may take the member out of this very set.
          std::vector<ObjectState*> holders(s->set(r->member_set).members.begin(), s->set(r->member_set).members.end());
          for (ObjectState* m : holders) {
            if (!m->deleted) set_key_cell(m, *inverse, nullptr);
          }
          break;
        }
        case LinkStorage::join: {
          for (ObjectState* m : s->set(r->member_set).members) {
            if (m->deleted || !inverse) continue;
            if (MemberSet* other = m->loaded_set(inverse->member_set)) other->members.erase(s);
            mark_changed(m, inverse->property);
          }
          break;
        }
      }
    }
    prune_links(s);
    queue_flush(s);
    if (!s->queued_changed) {
      // Queued by hand, with no property set: build_commit_info reports a deletion without keys
      // and needs just the object in changed_.
      s->queued_changed = true;
      changed_.push_back(s);
    }
  }
}

}  // namespace nova::data::detail
