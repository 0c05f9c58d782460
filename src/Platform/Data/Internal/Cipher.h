// Sealing of encrypted attribute values: AES-256-GCM with a fresh 96-bit nonce per value and the
// value's place (table, column, row) as associated data, so a sealed value cannot be moved to
// another row or column unnoticed.
//
// Layout: 1 byte format (1) | 12 bytes nonce | ciphertext | 16 bytes tag.
#pragma once

#include "Platform/Data/KeyProvider.h"
#include "Platform/Data/Value.h"

#include <optional>
#include <string_view>

namespace nova::data::detail {

Bytes seal(const StoreKey& key, std::string_view associated, const std::uint8_t* data, size_t size);
// Nothing when the value does not open with the key (wrong key, damaged or moved value).
std::optional<Bytes> open_sealed(const StoreKey& key, std::string_view associated, const Bytes& sealed);

}  // namespace nova::data::detail
