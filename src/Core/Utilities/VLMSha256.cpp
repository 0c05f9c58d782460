/*
 * Hashes the text with one OpenSSL call, throws if that fails, and spells the 32 bytes out as hex.
 */
#include "Core/Utilities/VLMSha256.h"

#include <openssl/evp.h>

#include <array>
#include <stdexcept>

std::string sha256_hex(std::string_view text) {
  std::array<unsigned char, 32> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("SHA-256 digest is not available");
  }
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(digest.size() * 2);
  for (unsigned char byte : digest) {
    // High half first: byte 0xaf gives "a", then "f".
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0f];
  }
  return hex;
}
