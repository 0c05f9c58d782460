/*
 * Scans once for "&#" and starts an output string only at the first number past last_code_point,
 * so text without one is never copied.
 */
#include "Platform/Html/detail/OutOfRangeReferences.h"

#include <cstring>

namespace nova::html::detail {

namespace {

constexpr unsigned long last_code_point = 0x10FFFF;

int reference_digit(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> clamp_references_beyond_unicode(std::string_view html) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // html before this offset is in `out` already
  std::size_t at = 0;
  while (at < html.size()) {
    const void* found = std::memchr(html.data() + at, '&', html.size() - at);
    if (!found) break;
    at = static_cast<std::size_t>(static_cast<const char*>(found) - html.data()) + 1;
    if (at >= html.size() || html[at] != '#') continue;
    std::size_t digits = at + 1;
    const bool hex = digits < html.size() && (html[digits] == 'x' || html[digits] == 'X');
    if (hex) ++digits;
    unsigned long value = 0;
    std::size_t end = digits;
    // Digits go on being consumed after value passes the limit but no longer change it, so it
    // stays at or below 1114111 * 16 + 15 = 17825791 and cannot overflow.
    for (int digit; end < html.size() && (digit = reference_digit(html[end], hex)) >= 0; ++end)
      if (value <= last_code_point) value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    if (end > digits && value > last_code_point) {
      if (!out) out.emplace().reserve(html.size());
      // This copy ends after "&#" or "&#x", and the ";" comes with the next one: "a&#99999999;b"
      // becomes "a&#1114112;b".
      out->append(html.substr(copied, digits - copied));
      out->append(hex ? "110000" : "1114112");
      copied = end;
    }
    at = end;
  }
  if (out) out->append(html.substr(copied));
  return out;
}

}  // namespace nova::html::detail
