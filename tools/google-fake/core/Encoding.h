// Byte and text encodings the Google protocols use: base64 in both alphabets, percent-encoding,
// digests, random tokens and HTML escaping.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nova::google_fake {

// Standard base64 ("+/") or the web-safe alphabet ("-_") of RFC 4648, with "=" padding unless told.
std::string base64_encode(std::string_view bytes, bool web_safe, bool pad = true);
// Decodes either alphabet, with or without padding, skipping line breaks; nullopt for bad input.
std::optional<std::string> base64_decode(std::string_view text);

// Percent-decoding of a URL component; `plus_is_space` for form bodies and query strings.
std::string percent_decode(std::string_view text, bool plus_is_space);
// Percent-encoding of everything but the unreserved characters of RFC 3986.
std::string percent_encode(std::string_view text);

std::string md5_hex(std::string_view bytes);
std::string sha256(std::string_view bytes);
std::string hmac_sha256(std::string_view key, std::string_view bytes);
// `bytes` random bytes from the system generator, as web-safe base64 without padding.
std::string random_token(std::size_t bytes);

std::string html_escape(std::string_view text);
std::string ascii_lower(std::string_view text);
// Unicode's default (locale-independent) lower-case mapping; text that is not UTF-8 is lowered
// in ASCII only.
std::string unicode_lower(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
std::string trim(std::string_view text);

}  // namespace nova::google_fake
