// Base64 in its URL-safe alphabet ("-" and "_"), as Gmail carries bodies and raw messages.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nova::google {

// Without padding unless `pad` is set.
std::string base64url_encode(std::string_view bytes, bool pad = false);
// Accepts both alphabets, with or without "=" padding, and ignores line breaks and blanks;
// nothing for any other character or an impossible length.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace nova::google
