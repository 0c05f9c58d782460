// Numeric forms of hexadecimal identifiers (Gmail's thread and message ids).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The text read as an unsigned 64-bit hexadecimal number (digits 0-9, a-f, A-F only); 0 for
// empty text, for text that is not such a number and for a value above 64 bits.
uint64_t hex_number(std::string_view text);

// The same reading under the name the message builders use; an absent text gives 0.
inline uint64_t hex_uint64(std::optional<std::string_view> text) { return text ? hex_number(*text) : 0; }
