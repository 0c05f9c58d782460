// UTF-8 well-formedness, as the parser and the escaping need it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace nova::html::detail {

// The length of the well-formed UTF-8 character at `at` (1 to 4), or 0 when the bytes there are
// not one: overlong forms, surrogates and code points above U+10FFFF are ill-formed.
inline std::size_t utf8_character_length(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t size = text.size();
  const std::uint8_t lead = bytes[at];
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (size - at < length) return 0;
  if (bytes[at + 1] < low || bytes[at + 1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (bytes[at + k] < 0x80 || bytes[at + k] > 0xBF) return 0;
  return length;
}

// The code point of the well-formed character of `length` bytes at `at`.
inline char32_t utf8_code_point(std::string_view text, std::size_t at, std::size_t length) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data()) + at;
  if (length == 1) return bytes[0];
  char32_t code_point = bytes[0] & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) code_point = (code_point << 6) | (bytes[k] & 0x3F);
  return code_point;
}

// The offset of the first byte that does not belong to a well-formed character; the size when
// there is none.
inline std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8_character_length(text, at);
    if (length == 0) return at;
    at += length;
  }
  return text.size();
}

}  // namespace nova::html::detail
