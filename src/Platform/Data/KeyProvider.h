// Where the store gets the key that encrypts its encrypted attributes (AES-256-GCM). The
// application's provider keeps the key in the system keychain (nova::secrets::SecretKeyProvider,
// Platform/System); tests use a FixedKeyProvider.
#pragma once

#include <array>
#include <cstdint>

namespace nova::data {

using StoreKey = std::array<std::uint8_t, 32>;

class KeyProvider {
 public:
  virtual ~KeyProvider() = default;
  // The key; asked once per stack, the first time an encrypted value is written or read.
  // Throws (any exception) when no key can be had; the store then fails with key_unavailable
  // and never falls back to storing clear text.
  virtual StoreKey store_key() = 0;
};

// A provider that answers the key it was given.
class FixedKeyProvider : public KeyProvider {
 public:
  explicit FixedKeyProvider(const StoreKey& key) : key_(key) {}
  StoreKey store_key() override { return key_; }

 private:
  StoreKey key_;
};

}  // namespace nova::data
