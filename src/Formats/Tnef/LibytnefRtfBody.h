// A compressed-RTF property value (PR_RTF_COMPRESSED, MS-OXRTFCP) decompressed and read as plain
// text. libytnef's own decompressor is not used: it answers nothing for the uncompressed form,
// starts its dictionary with the line break turned round ("\n\r"), reads past a value that ends
// inside a reference and writes its complaints to standard output.
#pragma once

#include "Formats/Tnef/LibytnefApi.h"

#include <optional>
#include <string>

namespace LibytnefRtfBody {

// The RTF bytes; absent when the header names no known compression, does not fit the value, or
// the stream ends before its text does.
std::optional<std::string> decompressed(variableLength& value);
// Their plain text; absent when they do not decompress or are no RTF document.
std::optional<std::string> plainText(variableLength& value);

}  // namespace LibytnefRtfBody
