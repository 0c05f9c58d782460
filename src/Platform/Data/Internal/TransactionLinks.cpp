// Relationships: reading, setting and keeping both sides in step.
#include "Platform/Data/Internal/QueryCompiler.h"
#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>

namespace nova::data::detail {

namespace {

[[noreturn]] void invalid_link_value(const std::string& text) { throw StoreError(StoreErrorCode::invalid_value, text); }

}  // namespace

// Null passes, because it stands for clearing the link. The table test alone would not be enough,
// since entities of different kinds can share a table, so the object's own entity must also be the
// target or a kind of it.
void TransactionImpl::check_target(const Relationship& r, ObjectState* target) {
  if (!target) return;
  if (target->txn != this) {
    throw StoreError(StoreErrorCode::misuse, "an object of another transaction cannot be linked");
  }
  require_live(target);
  if (target->table != r.target->table() || !entity_of(target).is_kind_of(*r.target)) {
    invalid_link_value(r.owner->name() + "." + r.name + " takes a " + r.target->name() + ", not a " +
                  entity_of(target).name());
  }
}

// Tests the table as well as the property number, so that an entity of another table with the same
// number does not pass as the owner.
static void check_owner(TransactionImpl& t, ObjectState* s, const Relationship& r) {
  const Entity& e = t.entity_of(s);
  if (!e.has_property(r.property) || r.owner->table() != s->table) {
    invalid_link_value("entity " + e.name() + " has no relationship " + r.name);
  }
}

// Changes the key side only. Callers must bring the partners' member sets in step and mark the
// partners changed. The object is loaded first because its cell is written directly.
void TransactionImpl::set_key_cell(ObjectState* s, const Relationship& r, ObjectState* target) {
  ensure_loaded(s);
  s->cells[r.column] = target ? Value(target->id) : Value{};
  s->dirty.set(r.column);
  mark_changed(s, r.property);
  queue_flush(s);
}

ObjectState* TransactionImpl::to_one(ObjectState* s, const Relationship& r) {
  check_owner(*this, s, r);
  if (r.to_many) invalid_link_value(r.owner->name() + "." + r.name + " is a to-many relationship");
  if (r.storage == LinkStorage::key_here) {
    const Value& v = cell(s, r.column);
    const auto* id = std::get_if<std::int64_t>(&v);
    if (!id) return nullptr;
    // A key whose object is deleted, or whose row is not there, reads as null; the key itself
    // stays in the cell.
    ObjectState* target = state_for(*r.target->table(), *id);
    if (target->deleted || !try_load(target)) return nullptr;
    return target;
  }
  MemberSet& partners = members(s, r);
  ObjectState* best = nullptr;
  for (ObjectState* p : partners.members) {
    // Several partners may name this object, so the live one with the lowest id wins and the
    // answer does not depend on the set's order: of 9 and 4 it is 4.
    if (!p->deleted && (!best || p->id < best->id)) best = p;
  }
  return best;
}

void TransactionImpl::set_to_one(ObjectState* s, const Relationship& r, ObjectState* target) {
  require_write();
  require_live(s);
  check_owner(*this, s, r);
  if (r.to_many) invalid_link_value(r.owner->name() + "." + r.name + " is a to-many relationship");
  check_target(r, target);
  if (r.storage == LinkStorage::key_there) {
    // The keyless side of a one-to-one: the key lives on the partner.
    ObjectState* current = to_one(s, r);
    if (current == target) return;
    // The old partner lets go before the new one takes the key. Both calls work on the inverse,
    // whose key cell is on the partner, so they go on past this branch.
    if (current) set_to_one(current, *r.inverse, nullptr);
    if (target) set_to_one(target, *r.inverse, s);
    return;
  }
  ensure_loaded(s);
  ObjectState* old = nullptr;
  // Unlike to_one, this also finds a deleted partner, so that its loaded set can still be
  // corrected below. Comparing pointers is enough, as the identity map gives one state per id.
  if (const auto* id = std::get_if<std::int64_t>(&s->cells[r.column])) old = state_for(*r.target->table(), *id);
  if (old == target) return;
  const Relationship* inverse = r.inverse;
  if (target && inverse && !inverse->to_many) {
    // One-to-one: whoever held the target before lets go of it.
    MemberSet& partners = members(target, *inverse);
    // A copy, because the loop erases from the set it came from. If 3 holds 7 and 5 now takes 7,
    // the key of 3 is emptied here and 5 gets its key below.
    std::vector<ObjectState*> others(partners.members.begin(), partners.members.end());
    for (ObjectState* p : others) {
      if (p == s || p->deleted) continue;
      set_key_cell(p, r, nullptr);
      partners.members.erase(p);
    }
  }
  set_key_cell(s, r, target);
  if (!inverse) return;
  if (old) {
    // Only a set already in memory needs correcting; one not loaded yet is read later from the
    // file, after load_member_sets has flushed the pending keys.
    if (MemberSet* m = old->loaded_set(inverse->member_set)) m->members.erase(s);
    if (!old->deleted) mark_changed(old, inverse->property);
  }
  if (target) {
    if (MemberSet* m = target->loaded_set(inverse->member_set)) {
      // Deleted partners were skipped above and may still be in the set, so it is emptied to leave
      // s as the single partner.
      if (!inverse->to_many) m->members.clear();
      m->members.insert(s);
    }
    mark_changed(target, inverse->property);
  }
}

// The first call reads the set, later ones return the same set as the setters have kept it. It can
// hold objects deleted since, which to_one and member_count skip.
MemberSet& TransactionImpl::members(ObjectState* s, const Relationship& r) {
  check_owner(*this, s, r);
  if (r.storage == LinkStorage::key_here) invalid_link_value(r.owner->name() + "." + r.name + " is a to-one relationship");
  MemberSet& set = s->set(r.member_set);
  if (set.loaded) return set;
  load_member_sets({s}, r);
  return set;
}

// Owners must be non-empty and all of one table, since the table is taken from the first. Pending
// objects and links are flushed first, or the SELECT would miss changes made in this transaction.
void TransactionImpl::load_member_sets(const std::vector<ObjectState*>& owners, const Relationship& r) {
  const Table& target = *r.target->table();
  if (r.join) {
    flush_for({&target}, {r.join});
  } else {
    flush_for({&target}, {});
  }
  // Both forms put the owner's id in column 0 and the member's row from column 1 on, which the
  // reading loop relies on.
  auto base_sql = [&] {
    if (r.storage == LinkStorage::key_there) {
      const std::string key = "t0." + sql_name(r.inverse->name);
      return "SELECT " + key + ", " + select_list(target, "t0") + " FROM " + sql_name(target.name) + " AS t0 WHERE " +
             key + " IN (";
    }
    const char* mine = r.join_source ? "source" : "target";
    const char* other = r.join_source ? "target" : "source";
    return std::string("SELECT j.") + mine + ", " + select_list(target, "t0") + " FROM " + sql_name(r.join->name) +
           " AS j JOIN " + sql_name(target.name) + " AS t0 ON t0.id = j." + other + " WHERE j." + mine + " IN (";
  };
  constexpr size_t chunk = 256;
  const Table& owner_table = *owners.front()->table;
  for (size_t start = 0; start < owners.size(); start += chunk) {
    const size_t n = std::min(chunk, owners.size() - start);
    const size_t padded = padded_list_size(n);
    // The statement is kept by table, property and list length, so the parts must not overlap:
    // property and length each have to fit in 16 bits. Table 3, property 5 and length 8 give 3 <<
    // 32, 5 << 16 and 8 under the top part.
    const std::uint64_t key = (2ULL << 56) | (static_cast<std::uint64_t>(owner_table.index) << 32) |
                              (static_cast<std::uint64_t>(r.property) << 16) | padded;
    sqlite3_stmt* stmt = connection_.keyed_statement(key, [&] {
      std::string text = base_sql();
      for (size_t i = 0; i < padded; ++i) text += i ? ",?" : "?";
      return text + ")";
    });
    StatementUse use(stmt);
    for (size_t i = 0; i < padded; ++i) {
      // Spare places repeat the last id, which changes nothing in an IN list. With three ids and
      // four places, the last index is min(3, 2) = 2, so the third id is bound twice.
      sqlite3_bind_int64(stmt, static_cast<int>(i + 1), owners[start + std::min(i, n - 1)]->id);
    }
    // Marked loaded before any row is read, so an owner without members ends with an empty set and
    // is not queried again.
    for (size_t i = 0; i < n; ++i) {
      MemberSet& set = owners[start + i]->set(r.member_set);
      set.loaded = true;
      set.members.clear();
    }
    while (connection_.db.step(stmt)) {
      const std::int64_t owner_id = sqlite3_column_int64(stmt, 0);
      ObjectState* member = materialize(stmt, target, 1);
      if (member->deleted) continue;
      if (ObjectState* owner = find_state(owner_table, owner_id)) owner->set(r.member_set).members.insert(member);
    }
  }
}

std::size_t TransactionImpl::member_count(ObjectState* s, const Relationship& r) {
  check_owner(*this, s, r);
  if (!r.to_many) return to_one(s, r) ? 1 : 0;
  // A loaded set is counted in memory without its deleted objects. Otherwise the file is counted
  // after a flush, which neither creates member objects nor loads the set.
  if (MemberSet* set = s->loaded_set(r.member_set)) {
    return static_cast<size_t>(std::count_if(set->members.begin(), set->members.end(),
                                             [](ObjectState* m) { return !m->deleted; }));
  }
  if (r.join) {
    flush_for({r.target->table()}, {r.join});
  } else {
    flush_for({r.target->table()}, {});
  }
  std::string sql;
  if (r.storage == LinkStorage::key_there) {
    sql = "SELECT COUNT(*) FROM " + sql_name(r.target->table()->name) + " WHERE " + sql_name(r.inverse->name) + " = ?";
  } else {
    sql = "SELECT COUNT(*) FROM " + sql_name(r.join->name) + " WHERE " + (r.join_source ? "source" : "target") + " = ?";
  }
  sqlite3_stmt* stmt = connection_.db.statement(sql);
  StatementUse use(stmt);
  sqlite3_bind_int64(stmt, 1, s->id);
  // COUNT(*) without grouping always yields one row, 0 included, so the step's answer is not
  // tested.
  connection_.db.step(stmt);
  return static_cast<size_t>(sqlite3_column_int64(stmt, 0));
}

void TransactionImpl::add_member(ObjectState* s, const Relationship& r, ObjectState* member) {
  require_write();
  require_live(s);
  check_owner(*this, s, r);
  if (!r.to_many) invalid_link_value(r.owner->name() + "." + r.name + " is a to-one relationship");
  if (!member) invalid_link_value(r.owner->name() + "." + r.name + " cannot hold a null object");
  check_target(r, member);
  if (r.storage == LinkStorage::key_there) {
    // The key is on the member, so adding it here also takes it from its former owner: if 8
    // belonged to 2 and is added to 5, its key becomes 5 and a loaded set of 2 drops it.
    set_to_one(member, *r.inverse, s);
    return;
  }
  MemberSet* set = s->loaded_set(r.member_set);
  // Only a loaded set can tell that the link exists already; without one the change is queued
  // regardless.
  if (set && set->members.count(member)) return;
  // Either side builds the same key. With 4 as source and 9 as target, adding 9 to 4 or 4 to 9
  // both give {4, 9}.
  const LinkKey key = r.join_source ? LinkKey{s->id, member->id} : LinkKey{member->id, s->id};
  links_[r.join->index].emplace_back(key, true);
  if (set) set->members.insert(member);
  mark_changed(s, r.property);
  if (r.inverse) {
    if (MemberSet* other = member->loaded_set(r.inverse->member_set)) other->members.insert(s);
    mark_changed(member, r.inverse->property);
  }
}

void TransactionImpl::remove_member(ObjectState* s, const Relationship& r, ObjectState* member) {
  require_write();
  require_live(s);
  check_owner(*this, s, r);
  if (!r.to_many) invalid_link_value(r.owner->name() + "." + r.name + " is a to-one relationship");
  // Removing null does nothing, whereas add_member throws for it.
  if (!member) return;
  check_target(r, member);
  if (r.storage == LinkStorage::key_there) {
    // The key is emptied only if it names s; otherwise the member would be taken from another
    // owner.
    if (to_one(member, *r.inverse) == s) set_to_one(member, *r.inverse, nullptr);
    return;
  }
  MemberSet* set = s->loaded_set(r.member_set);
  if (set && !set->members.count(member)) return;
  const LinkKey key = r.join_source ? LinkKey{s->id, member->id} : LinkKey{member->id, s->id};
  links_[r.join->index].emplace_back(key, false);
  if (set) set->members.erase(member);
  mark_changed(s, r.property);
  if (r.inverse) {
    if (MemberSet* other = member->loaded_set(r.inverse->member_set)) other->members.erase(s);
    mark_changed(member, r.inverse->property);
  }
}

// Drops the unwritten link changes, adds and removes alike, that name this object on the side its
// table has in each join. Rows already in the file are not touched here.
void TransactionImpl::prune_links(ObjectState* s) {
  for (const auto& [join, is_source] : stack_.joins_of_table[s->table->index]) {
    std::erase_if(links_[join->index], [&, is_source = is_source](const std::pair<LinkKey, bool>& change) {
      return (is_source ? change.first.source : change.first.target) == s->id;
    });
  }
}

}  // namespace nova::data::detail
