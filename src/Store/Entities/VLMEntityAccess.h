// How the generated entity accessors read and write each attribute type.
#pragma once

#include "Platform/Data/Object.h"
#include "Platform/Data/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vlm_entity_access {

// Pairs each attribute kind, at compile time, with a C++ value type and a `get`/`set` pair, so
// code that names `Access<K>` gets all three without a run-time switch. Both functions forward to
// the object's typed call for that kind and keep no state. String, Date and Data travel as
// optionals and can be absent, while the integers, Bool, Decimal and Uuid are plain values with no
// way to say "missing". A kind added here needs a specialisation of `Access` as well.
enum class Kind { String, Date, Data, Int16, Int32, Int64, Bool, Decimal, Uuid };

// Declared but never defined, so a kind without a specialisation stops the build instead of
// picking up some default.
template <Kind K>
struct Access;

template <>
struct Access<Kind::String> {
  using value_type = std::optional<std::string>;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_string(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_string(a, std::move(v)); }
};
template <>
struct Access<Kind::Date> {
  using value_type = std::optional<nova::data::Date>;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_date(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_date(a, v); }
};
template <>
struct Access<Kind::Data> {
  using value_type = std::optional<nova::data::Bytes>;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_data(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_data(a, std::move(v)); }
};
// The integer kinds share one `get_int`/`set_int` pair and differ only in T. The cast checks no
// range, so T has to be wide enough for what is stored.
template <class T>
struct IntegerAccess {
  using value_type = T;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return static_cast<T>(o.get_int(a)); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_int(a, v); }
};
template <>
struct Access<Kind::Int16> : IntegerAccess<std::int16_t> {};
template <>
struct Access<Kind::Int32> : IntegerAccess<std::int32_t> {};
template <>
struct Access<Kind::Int64> : IntegerAccess<std::int64_t> {};
template <>
struct Access<Kind::Bool> {
  using value_type = bool;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_bool(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_bool(a, v); }
};
template <>
struct Access<Kind::Decimal> {
  using value_type = std::uint64_t;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_decimal(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, value_type v) { o.set_decimal(a, v); }
};
// A plain string rather than an optional, and the one setter here that takes its value by
// reference.
template <>
struct Access<Kind::Uuid> {
  using value_type = std::string;
  static value_type get(const nova::data::Object& o, const nova::data::Attribute& a) { return o.get_uuid(a); }
  static void set(const nova::data::Object& o, const nova::data::Attribute& a, const value_type& v) { o.set_uuid(a, v); }
};

}  // namespace vlm_entity_access
