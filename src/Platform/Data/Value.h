// The values the store engine keeps in its objects and binds into SQL.
//
// Dates are microseconds since 1970 (UTC); decimals are unsigned 64-bit numbers (Gmail's message,
// thread and history identifiers); a UUID is 16 bytes and reads as its canonical 36-character
// lower-case text.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace nova::data {

using Date = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;
using Bytes = std::vector<std::uint8_t>;
using UuidBytes = std::array<std::uint8_t, 16>;

// The current wall-clock time at the store's resolution.
inline Date now_date() { return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()); }

// One stored cell as the engine holds it: absent, an integer (also Bool, Date, Decimal and
// relationship keys), a real number, text, bytes or a UUID.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Bytes, UuidBytes>;

inline bool is_null(const Value& v) { return std::holds_alternative<std::monostate>(v); }

// Decimals are kept in SQLite's signed integers with the top bit flipped, so that the signed order
// of the stored numbers is the unsigned order of the decimals.
constexpr std::int64_t decimal_to_stored(std::uint64_t v) {
  return static_cast<std::int64_t>(v ^ 0x8000000000000000ULL);
}
constexpr std::uint64_t decimal_from_stored(std::int64_t v) {
  return static_cast<std::uint64_t>(v) ^ 0x8000000000000000ULL;
}

constexpr std::int64_t date_to_stored(Date d) { return d.time_since_epoch().count(); }
constexpr Date date_from_stored(std::int64_t v) { return Date(std::chrono::microseconds(v)); }

}  // namespace nova::data
