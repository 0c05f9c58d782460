// Lookups in libytnef's MAPI property lists and the readings of their values. A property is
// addressed by its tag (id in the high 16 bits, type in the low 16); its value is the first of
// its values. Every reading checks the value's size, so no lookup reads past a value.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace LibytnefProperties {

constexpr unsigned int tag(unsigned int type, unsigned int id) { return (id << 16) | type; }

// Property types (MS-OXCDATA).
constexpr unsigned int integer16 = 0x0002, integer32 = 0x0003, boolean = 0x000B, object = 0x000D,
                       string8 = 0x001E, unicode = 0x001F, systemTime = 0x0040, binary = 0x0102;

// Ids missing from libytnef's table.
constexpr unsigned int previewId = 0x3FD9;  // PR_PREVIEW: the start of the body as plain text

// Among all properties (named or not) with the tag, the one with the longest value; null when none.
variableLength* standard(MAPIProps& props, unsigned int tag);
// The first named property with the tag; null when none.
variableLength* named(MAPIProps& props, unsigned int tag);

// A value's bytes, empty for a value without data.
std::string_view bytes(const variableLength& value);
// The bytes up to the first NUL (all of them when there is none).
std::string_view untilNul(std::string_view bytes);
// Windows-1252 text as UTF-8; absent when the bytes are not Windows-1252.
std::optional<std::string> windows1252(std::string_view bytes);
// UTF-8 text; absent when it is not valid UTF-8.
std::optional<std::string> utf8(std::string_view bytes);
// The first 4 bytes as a little-endian 32-bit number; absent when shorter.
std::optional<std::int32_t> integer(const variableLength& value);
// A system time (FILETIME) as UTC calendar fields; absent when shorter than 8 bytes.
std::optional<dtr> time(const variableLength& value);
// The message class: the attribute's, else (a stream that carries it only among its properties)
// the 8-bit PR_MESSAGE_CLASS.
std::string messageClass(TNEFStruct& tnef);
// The UTC time as "%04i%02i%02iT%02i%02i%02iZ".
std::string icalTime(const dtr& time);

}  // namespace LibytnefProperties
