// SHA-256 digest of a text as a file name: the avatar folders name their files by it, so that
// no text from mail ever becomes part of a path.
#pragma once

#include <string>
#include <string_view>

// The SHA-256 digest (FIPS 180-4) of the text's bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view text);
