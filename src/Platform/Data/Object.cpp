#include "Platform/Data/Object.h"

#include "Platform/Data/Internal/TransactionImpl.h"
#include "Platform/Data/Uuid.h"
#include "Platform/Data/StoreError.h"

#include <algorithm>

namespace nova::data {

using detail::ObjectState;

namespace {

[[noreturn]] void invalid_attribute_value(const std::string& text) { throw StoreError(StoreErrorCode::invalid_value, text); }

ObjectState* state_of(const Object& o, detail::TransactionImpl& txn) {
  ObjectState* s = o.state();
  if (s && s->txn != &txn) throw StoreError(StoreErrorCode::misuse, "an object of another transaction cannot be linked");
  return s;
}

void check_type(const Attribute& a, std::initializer_list<AttributeType> types) {
  if (std::find(types.begin(), types.end(), a.type) == types.end()) {
    invalid_attribute_value("attribute " + a.name + " is not of the type this accessor reads or writes");
  }
}

}  // namespace

void detail::object_misuse(bool null_object) {
  if (null_object) throw StoreError(StoreErrorCode::misuse, "a null store object was used");
  throw StoreError(StoreErrorCode::misuse, "a store object was used outside its transaction or thread");
}

const Entity& Object::entity() const {
  ObjectState* s = checked();
  return s->txn->entity_of(s);
}

bool Object::is_kind_of(const Entity& e) const { return entity().is_kind_of(e); }

bool Object::is_kind_of(std::string_view name) const {
  const Entity* e = checked()->txn->model().entity_named(name);
  return e && is_kind_of(*e);
}

ObjectId Object::id() const {
  ObjectState* s = checked();
  return ObjectId{s->table, s->id};
}

Transaction& Object::transaction() const { return checked()->txn->facade(); }
bool Object::is_inserted() const { return checked()->inserted; }
bool Object::is_deleted() const { return checked()->deleted; }
bool Object::has_changes() const {
  ObjectState* s = checked();
  return s->inserted || s->deleted || s->changed.any();
}
bool Object::changed(const Property& p) const { return p.index >= 0 && checked()->changed.test(p.index); }
bool Object::changed(std::string_view key) const {
  const Property* p = entity().property(key);
  return p && changed(*p);
}

const Attribute& Object::attribute_named(std::string_view name) const {
  const Attribute* a = entity().attribute(name);
  if (!a) invalid_attribute_value("entity " + entity().name() + " has no attribute " + std::string(name));
  return *a;
}

const Relationship& Object::relationship_named(std::string_view name) const {
  const Relationship* r = entity().relationship(name);
  if (!r) invalid_attribute_value("entity " + entity().name() + " has no relationship " + std::string(name));
  return *r;
}

// ---- Attributes --------------------------------------------------------------------------------

namespace {

// The stored cell of the attribute (opened when encrypted), read in place: valid until the
// object is next changed.
const Value& cell_of(ObjectState* s, const Attribute& a) {
  if (a.owner->table() != s->table || !s->txn->entity_of(s).has_property(a.property)) {
    invalid_attribute_value("entity " + s->txn->entity_of(s).name() + " has no attribute " + a.name);
  }
  return s->txn->cell(s, a.column);
}

}  // namespace

Value Object::value(const Attribute& a) const { return cell_of(checked(), a); }
Value Object::value(std::string_view name) const { return value(attribute_named(name)); }

void Object::set_value(const Attribute& a, Value v) const {
  ObjectState* s = checked();
  s->txn->write_attribute(s, a, std::move(v), true);
}
void Object::set_value(std::string_view name, Value v) const { set_value(attribute_named(name), std::move(v)); }
void Object::set_value_quietly(const Attribute& a, Value v) const {
  ObjectState* s = checked();
  s->txn->write_attribute(s, a, std::move(v), false);
}

std::int64_t Object::get_int(const Attribute& a) const {
  check_type(a, {AttributeType::int16, AttributeType::int32, AttributeType::int64, AttributeType::boolean});
  const auto* i = std::get_if<std::int64_t>(&cell_of(checked(), a));
  return i ? *i : 0;
}
bool Object::get_bool(const Attribute& a) const {
  check_type(a, {AttributeType::boolean, AttributeType::int16, AttributeType::int32, AttributeType::int64});
  return get_int(a) != 0;
}
double Object::get_double(const Attribute& a) const {
  check_type(a, {AttributeType::real});
  const auto* d = std::get_if<double>(&cell_of(checked(), a));
  return d ? *d : 0.0;
}
std::uint64_t Object::get_decimal(const Attribute& a) const {
  check_type(a, {AttributeType::decimal});
  const auto* i = std::get_if<std::int64_t>(&cell_of(checked(), a));
  return i ? decimal_from_stored(*i) : 0;
}
std::optional<Date> Object::get_date(const Attribute& a) const {
  check_type(a, {AttributeType::date});
  const auto* i = std::get_if<std::int64_t>(&cell_of(checked(), a));
  if (!i) return std::nullopt;
  return date_from_stored(*i);
}
std::optional<std::string> Object::get_string(const Attribute& a) const {
  check_type(a, {AttributeType::string});
  if (const auto* s = std::get_if<std::string>(&cell_of(checked(), a))) return *s;
  return std::nullopt;
}
std::optional<Bytes> Object::get_data(const Attribute& a) const {
  check_type(a, {AttributeType::data});
  if (const auto* b = std::get_if<Bytes>(&cell_of(checked(), a))) return *b;
  return std::nullopt;
}
std::string Object::get_uuid(const Attribute& a) const {
  check_type(a, {AttributeType::uuid});
  const auto* u = std::get_if<UuidBytes>(&cell_of(checked(), a));
  return u ? uuid_text(*u) : std::string();
}

void Object::set_int(const Attribute& a, std::int64_t v) const {
  check_type(a, {AttributeType::int16, AttributeType::int32, AttributeType::int64, AttributeType::boolean});
  ObjectState* s = checked();
  s->txn->write_integer(s, a, v);
}
void Object::set_bool(const Attribute& a, bool v) const {
  check_type(a, {AttributeType::boolean, AttributeType::int16, AttributeType::int32, AttributeType::int64});
  ObjectState* s = checked();
  s->txn->write_integer(s, a, static_cast<std::int64_t>(v));
}
void Object::set_double(const Attribute& a, double v) const {
  check_type(a, {AttributeType::real});
  set_value(a, v);
}
void Object::set_decimal(const Attribute& a, std::uint64_t v) const {
  check_type(a, {AttributeType::decimal});
  ObjectState* s = checked();
  s->txn->write_integer(s, a, decimal_to_stored(v));
}
void Object::set_date(const Attribute& a, std::optional<Date> v) const {
  check_type(a, {AttributeType::date});
  if (!v) {
    set_value(a, Value{});
    return;
  }
  ObjectState* s = checked();
  s->txn->write_integer(s, a, date_to_stored(*v));
}
void Object::set_string(const Attribute& a, std::optional<std::string> v) const {
  check_type(a, {AttributeType::string});
  set_value(a, v ? Value(std::move(*v)) : Value{});
}
void Object::set_data(const Attribute& a, std::optional<Bytes> v) const {
  check_type(a, {AttributeType::data});
  set_value(a, v ? Value(std::move(*v)) : Value{});
}
void Object::set_uuid(const Attribute& a, std::string_view text) const {
  check_type(a, {AttributeType::uuid});
  auto u = parse_uuid(text);
  if (!u) invalid_attribute_value("attribute " + a.name + " takes a UUID text");
  set_value(a, *u);
}
void Object::set_null(const Attribute& a) const { set_value(a, Value{}); }

// ---- Relationships -----------------------------------------------------------------------------

Object Object::to_one(const Relationship& r) const {
  ObjectState* s = checked();
  return s->txn->handle(s->txn->to_one(s, r));
}
Object Object::to_one(std::string_view name) const { return to_one(relationship_named(name)); }

void Object::set_to_one(const Relationship& r, const Object& target) const {
  ObjectState* s = checked();
  if (target) target.checked();
  s->txn->set_to_one(s, r, state_of(target, *s->txn));
}
void Object::set_to_one(std::string_view name, const Object& target) const { set_to_one(relationship_named(name), target); }

std::span<ObjectState* const> Object::live_members_by_id(const Relationship& r) const {
  ObjectState* s = checked();
  auto& txn = *s->txn;
  if (!r.to_many) invalid_attribute_value("relationship " + r.name + " is to-one");
  // Gathered in a buffer of the thread's (this runs for every to-many read), so that only the
  // caller's result is allocated.
  thread_local std::vector<ObjectState*> members;
  members.clear();
  const detail::MemberSet& set = txn.members(s, r);
  members.reserve(set.members.size());
  for (ObjectState* m : set.members) {
    if (!m->deleted) members.push_back(m);
  }
  std::sort(members.begin(), members.end(), [](ObjectState* a, ObjectState* b) { return a->id < b->id; });
  return members;
}

std::vector<Object> Object::to_many(const Relationship& r) const { return to_many_as<Object>(r); }
std::vector<Object> Object::to_many(std::string_view name) const { return to_many(relationship_named(name)); }

std::size_t Object::count(const Relationship& r) const {
  ObjectState* s = checked();
  return s->txn->member_count(s, r);
}

bool Object::contains(const Relationship& r, const Object& member) const {
  ObjectState* s = checked();
  if (!member) return false;
  member.checked();
  ObjectState* m = state_of(member, *s->txn);
  if (!r.to_many) return s->txn->to_one(s, r) == m;
  auto& set = s->txn->members(s, r);
  return !m->deleted && set.members.count(m) > 0;
}

void Object::add(const Relationship& r, const Object& member) const {
  ObjectState* s = checked();
  if (member) member.checked();
  s->txn->add_member(s, r, state_of(member, *s->txn));
}
void Object::add(std::string_view name, const Object& member) const { add(relationship_named(name), member); }

void Object::remove(const Relationship& r, const Object& member) const {
  ObjectState* s = checked();
  if (member) member.checked();
  s->txn->remove_member(s, r, state_of(member, *s->txn));
}
void Object::remove(std::string_view name, const Object& member) const { remove(relationship_named(name), member); }

void Object::set_to_many(const Relationship& r, const std::vector<Object>& members) const {
  ObjectState* s = checked();
  for (const Object& m : members) {
    if (m) m.checked();
  }
  auto& txn = *s->txn;
  std::vector<ObjectState*> wanted;
  for (const Object& m : members) {
    if (m) wanted.push_back(state_of(m, txn));
  }
  std::vector<ObjectState*> current(txn.members(s, r).members.begin(), txn.members(s, r).members.end());
  for (ObjectState* m : current) {
    if (std::find(wanted.begin(), wanted.end(), m) == wanted.end()) txn.remove_member(s, r, m);
  }
  for (ObjectState* m : wanted) txn.add_member(s, r, m);
}

}  // namespace nova::data
