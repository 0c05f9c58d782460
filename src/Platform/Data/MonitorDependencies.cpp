/*
 * Walks the predicate and sort keys of a fetch and records, for each entity read through a
 * relationship, which of its properties are read and by which way it is reached. dependencies_of()
 * runs one Collector over both, so a predicate and a sort key that take the same way share an
 * entry. follows() then tests a changed object against an entry, and reaching() turns the entry
 * back into a predicate over the listed entity.
 */
#include "Platform/Data/MonitorDependencies.h"

#include <algorithm>

namespace nova::data::monitor {

bool Dependency::follows(const ChangedObject& changed, bool deleted) const {
  if (!changed.entity || changed.id.table != entity->table() || !changed.entity->is_kind_of(*entity)) return false;
  return deleted || (changed.keys & keys).any();
}

Predicate Dependency::reaching(std::vector<Argument> objects) const {
  Predicate p = path.empty() ? Key::self().in(std::move(objects)) : Key(path).in(std::move(objects));
  // `through` is outermost first, so the wrapping runs backwards from the innermost ANY: through
  // {"a", "b"} with path "c" gives a ANY (b ANY (c in objects)).
  for (auto it = through.rbegin(); it != through.rend(); ++it) p = Key(*it).any(p);
  return p;
}

namespace {

class Collector {
 public:
  std::vector<Dependency> found;

  // Notes every object a key path passes on its way from `scope` (the listed object when
  // `through` is empty, else the member of the innermost ANY), and returns the relationship the
  // path ends in, if it ends in one.
  const Relationship* key_path(const std::string& path, const Entity& scope, const std::vector<std::string>& through) {
    if (path.empty()) return nullptr;
    const Entity* entity = &scope;
    std::string prefix;
    std::size_t start = 0;
    // For "folder.account.accountState" on the listed object, folder itself is skipped, account is
    // noted on the folder's entity under path "folder", and accountState on the account's entity
    // under "folder.account".
    while (true) {
      const std::size_t dot = path.find('.', start);
      const std::string segment = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
      const Property* property = entity->property(segment);
      if (!property) return nullptr;
      // The listed object's own changes reach the monitor anyway.
      if (!through.empty() || !prefix.empty()) add(*entity, property->index, through, prefix);
      if (dot == std::string::npos) return property->relationship;
      if (!property->relationship) return nullptr;
      entity = property->relationship->target;
      prefix = prefix.empty() ? segment : prefix + "." + segment;
      start = dot + 1;
    }
  }

  void predicate(const Predicate& p, const Entity& scope, const std::vector<std::string>& through) {
    const Predicate::Node& n = p.node();
    using K = Predicate::Node::Kind;
    switch (n.kind) {
      case K::constant: return;
      case K::all_of:
      case K::any_of:
      case K::negation:
        for (const Predicate& child : n.children) predicate(child, scope, through);
        return;
      case K::compare:
      case K::includes:
      case K::count: key_path(n.key_path, scope, through); return;
      case K::any: {
        const Relationship* r = key_path(n.key_path, scope, through);
        if (!r || !r->to_many || n.children.empty()) return;
        // Key paths inside the ANY start at the member, so the target becomes the scope; the copy
        // leaves `through` unchanged for sibling conditions.
        std::vector<std::string> inner = through;
        inner.push_back(n.key_path);
        predicate(n.children.front(), *r->target, inner);
        return;
      }
    }
  }

 private:
  void add(const Entity& entity, int property, const std::vector<std::string>& through, const std::string& path) {
    auto same = [&](const Dependency& d) { return d.entity == &entity && d.through == through && d.path == path; };
    auto it = std::find_if(found.begin(), found.end(), same);
    if (it == found.end()) it = found.insert(found.end(), Dependency{&entity, {}, through, path});
    // Property slots are numbered per table, so the bit also fits changes of sub-entities sharing
    // it.
    it->keys.set(static_cast<std::size_t>(property));
  }
};

}  // namespace

std::vector<Dependency> dependencies_of(const Entity& listed, const FetchRequest& request) {
  Collector collector;
  if (request.predicate()) collector.predicate(*request.predicate(), listed, {});
  for (const SortKey& key : request.sort()) collector.key_path(key.key_path, listed, {});
  // A member of a local is not moved implicitly; without std::move the vector would be copied.
  return std::move(collector.found);
}

}  // namespace nova::data::monitor
