// A handle on one object of a transaction. Handles are cheap to copy and valid only inside the
// transaction that gave them, on its thread: any use elsewhere throws StoreError(misuse). To
// find an object again in a later transaction keep its ObjectId (or a value snapshot).
//
// Reads of an object that is not loaded yet load its row; writes are kept in the transaction
// and reach the file when it commits (or earlier, inside the open SQLite transaction, when a
// fetch needs them). Setting a relationship keeps its inverse in step on the other objects.
#pragma once

#include "Platform/Data/Model.h"
#include "Platform/Data/Value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nova::data {

class Transaction;
namespace detail {
struct ObjectState;
// The serial of the transaction the calling thread runs, 0 for none.
extern constinit thread_local std::uint64_t tls_serial;
// Throws for an object used with no state, or outside its transaction or thread.
[[noreturn]] void object_misuse(bool null_object);
}

// The identity of a stored object across transactions.
struct ObjectId {
  const Table* table = nullptr;
  std::int64_t row = 0;

  explicit operator bool() const { return table != nullptr && row > 0; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
  friend bool operator<(const ObjectId& a, const ObjectId& b) {
    const int ta = a.table ? a.table->index : -1;
    const int tb = b.table ? b.table->index : -1;
    return ta != tb ? ta < tb : a.row < b.row;
  }
};

struct ObjectIdHash {
  size_t operator()(const ObjectId& id) const {
    return std::hash<std::int64_t>()(id.row) ^ (reinterpret_cast<std::uintptr_t>(id.table) >> 4);
  }
};

class Object {
 public:
  Object() = default;
  explicit operator bool() const { return state_ != nullptr; }
  friend bool operator==(const Object& a, const Object& b) { return a.state_ == b.state_; }

  // The object's own (most derived) entity.
  const Entity& entity() const;
  bool is_kind_of(const Entity& entity) const;
  bool is_kind_of(std::string_view entity_name) const;
  ObjectId id() const;
  Transaction& transaction() const;

  bool is_inserted() const;  // created in this transaction
  bool is_deleted() const;   // deleted in this transaction
  // True when a property changed in this transaction (set by the caller, or a link from the
  // other side of a relationship).
  bool changed(const Property& property) const;
  bool changed(std::string_view key) const;
  bool has_changes() const;

  // ---- Attributes ----
  // Any attribute as its stored cell (encrypted values come back opened).
  Value value(const Attribute& attribute) const;
  Value value(std::string_view name) const;
  void set_value(const Attribute& attribute, Value value) const;
  void set_value(std::string_view name, Value value) const;
  // Writes a value without counting it as a change of the property (for save hooks).
  void set_value_quietly(const Attribute& attribute, Value value) const;

  // Typed reads; integers, Bools and decimals read 0 when absent.
  std::int64_t get_int(const Attribute& a) const;
  bool get_bool(const Attribute& a) const;
  double get_double(const Attribute& a) const;
  std::uint64_t get_decimal(const Attribute& a) const;
  std::optional<Date> get_date(const Attribute& a) const;
  std::optional<std::string> get_string(const Attribute& a) const;
  std::optional<Bytes> get_data(const Attribute& a) const;
  std::string get_uuid(const Attribute& a) const;  // canonical text, empty when absent

  // Typed writes. Integers out of the attribute's range and malformed UUID texts throw
  // StoreError(invalid_value).
  void set_int(const Attribute& a, std::int64_t v) const;
  void set_bool(const Attribute& a, bool v) const;
  void set_double(const Attribute& a, double v) const;
  void set_decimal(const Attribute& a, std::uint64_t v) const;
  void set_date(const Attribute& a, std::optional<Date> v) const;
  void set_string(const Attribute& a, std::optional<std::string> v) const;
  void set_data(const Attribute& a, std::optional<Bytes> v) const;
  void set_uuid(const Attribute& a, std::string_view text) const;
  void set_null(const Attribute& a) const;

  // ---- Relationships ----
  Object to_one(const Relationship& r) const;
  Object to_one(std::string_view name) const;
  void set_to_one(const Relationship& r, const Object& target) const;
  void set_to_one(std::string_view name, const Object& target) const;
  // Members in the order of their ids.
  std::vector<Object> to_many(const Relationship& r) const;
  // The same as handles of an entity class (made from an Object), without a vector of Objects
  // between.
  template <class T>
  std::vector<T> to_many_as(const Relationship& r) const {
    const std::span<detail::ObjectState* const> members = live_members_by_id(r);
    std::vector<T> out;
    out.reserve(members.size());
    for (detail::ObjectState* m : members) out.emplace_back(Object(m, serial_));
    return out;
  }
  std::vector<Object> to_many(std::string_view name) const;
  std::size_t count(const Relationship& r) const;
  bool contains(const Relationship& r, const Object& member) const;
  void add(const Relationship& r, const Object& member) const;
  void add(std::string_view name, const Object& member) const;
  void remove(const Relationship& r, const Object& member) const;
  void remove(std::string_view name, const Object& member) const;
  // Replaces the members.
  void set_to_many(const Relationship& r, const std::vector<Object>& members) const;

  // Engine side.
  detail::ObjectState* state() const { return state_; }
  Object(detail::ObjectState* state, std::uint64_t serial) : state_(state), serial_(serial) {}

 private:
  // Every use of an object checks it first: this runs for every read and write.
  detail::ObjectState* checked() const {
    if (!state_ || serial_ != detail::tls_serial) [[unlikely]] detail::object_misuse(state_ == nullptr);
    return state_;
  }
  // The live members of a to-many in the order of their ids, in a buffer of the calling
  // thread's that the next call fills again.
  std::span<detail::ObjectState* const> live_members_by_id(const Relationship& r) const;
  const Attribute& attribute_named(std::string_view name) const;
  const Relationship& relationship_named(std::string_view name) const;

  detail::ObjectState* state_ = nullptr;
  std::uint64_t serial_ = 0;
};

}  // namespace nova::data
