// A compressed-RTF property value (PR_RTF_COMPRESSED, MS-OXRTFCP) decompressed by libytnef and
// read as plain text. The header is checked first, so libytnef never reads past the value nor
// allocates for a size the value cannot hold.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <optional>
#include <string>

namespace LibytnefRtfBody {

// The RTF bytes; absent when the header names no known compression or does not fit the value.
std::optional<std::string> decompressed(variableLength& value);
// Their plain text; absent when they do not decompress or are no RTF document.
std::optional<std::string> plainText(variableLength& value);

}  // namespace LibytnefRtfBody
