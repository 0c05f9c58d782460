// MD5 digest of a text (the avatar services key a mail address by it).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

// The MD5 digest (RFC 1321) of the text's UTF-8 bytes.
std::array<uint8_t, 16> md5(std::string_view text);
