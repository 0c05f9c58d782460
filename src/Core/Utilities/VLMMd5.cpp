/*
 * Computes the digest in one OpenSSL call and throws when the call fails or yields other than 16
 * bytes.
 */
#include "Core/Utilities/VLMMd5.h"

#include <openssl/evp.h>

#include <stdexcept>

std::array<uint8_t, 16> md5(std::string_view text) {
  std::array<uint8_t, 16> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
      length != digest.size()) {
    throw std::runtime_error("MD5 digest is not available");
  }
  return digest;
}
