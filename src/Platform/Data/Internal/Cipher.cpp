/*
 * Encrypts and authenticates single values through OpenSSL's EVP interface. seal builds the whole
 * record in one buffer, and open_sealed walks the same offsets back, so a layout change must be
 * made in both. They fail differently: seal throws, while open_sealed answers nothing.
 */
#include "Platform/Data/Internal/Cipher.h"

#include "Platform/Data/StoreError.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace nova::data::detail {

namespace {

constexpr std::uint8_t format_version = 1;
constexpr size_t nonce_size = 12;
constexpr size_t tag_size = 16;

struct ContextDeleter {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;

// Every failure while sealing ends here, so no partly filled record is ever returned.
[[noreturn]] void cipher_fault() { throw StoreError(StoreErrorCode::key_unavailable, "cannot encrypt a store value"); }

}  // namespace

Bytes seal(const StoreKey& key, std::string_view associated, const std::uint8_t* data, size_t size) {
  // GCM ciphertext is as long as its input, so the size is exact: a 5-byte value gives 1 + 12 + 5
  // + 16 = 34 bytes, with the body at offset 13 and the tag at 18.
  Bytes out(1 + nonce_size + size + tag_size);
  out[0] = format_version;
  std::uint8_t* nonce = out.data() + 1;
  if (RAND_bytes(nonce, static_cast<int>(nonce_size)) != 1) cipher_fault();
  Context ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  // The order matters: choose the cipher, set the nonce length, then give key and nonce. An update
  // with a null output feeds the associated data, which is authenticated but not stored, so the
  // opener must supply the same bytes.
  if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) != 1 ||
      EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_EncryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                        static_cast<int>(associated.size())) != 1) {
    cipher_fault();
  }
  std::uint8_t* body = nonce + nonce_size;
  if (size > 0 && EVP_EncryptUpdate(ctx.get(), body, &len, data, static_cast<int>(size)) != 1) cipher_fault();
  int final_len = 0;
  unsigned char spare[16];
  // For an empty value no body update ran and len still holds the associated data's length, so
  // body + len would be a wrong place; the spare block stands in. The tag can be read only after
  // the final call.
  if (EVP_EncryptFinal_ex(ctx.get(), size > 0 ? body + len : spare, &final_len) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag_size), body + size) != 1) {
    cipher_fault();
  }
  return out;
}

std::optional<Bytes> open_sealed(const StoreKey& key, std::string_view associated, const Bytes& sealed) {
  // The shortest valid record is 29 bytes, an empty value. Checking this first keeps the
  // subtraction for the body size from wrapping around.
  if (sealed.size() < 1 + nonce_size + tag_size || sealed[0] != format_version) return std::nullopt;
  const std::uint8_t* nonce = sealed.data() + 1;
  const std::uint8_t* body = nonce + nonce_size;
  const size_t size = sealed.size() - 1 - nonce_size - tag_size;
  Bytes out(size);
  Context ctx(EVP_CIPHER_CTX_new());
  int len = 0;
  if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce_size), nullptr) != 1 ||
      EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), nonce) != 1 ||
      EVP_DecryptUpdate(ctx.get(), nullptr, &len, reinterpret_cast<const unsigned char*>(associated.data()),
                        static_cast<int>(associated.size())) != 1) {
    return std::nullopt;
  }
  // The bytes written here are not yet authenticated; they must not leave the function before the
  // final call succeeds.
  if (size > 0 && EVP_DecryptUpdate(ctx.get(), out.data(), &len, body, static_cast<int>(size)) != 1) {
    return std::nullopt;
  }
  // OpenSSL takes the tag through a non-const pointer, hence the cast.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(tag_size),
                          const_cast<std::uint8_t*>(body + size)) != 1) {
    return std::nullopt;
  }
  int final_len = 0;
  unsigned char spare[16];
  // This call compares the tag, so a wrong key, altered bytes or different associated data fail
  // here and the decrypted buffer is dropped.
  if (EVP_DecryptFinal_ex(ctx.get(), size > 0 ? out.data() + len : spare, &final_len) != 1) return std::nullopt;
  return out;
}

}  // namespace nova::data::detail
