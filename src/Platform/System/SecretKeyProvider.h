// The store's key for its encrypted attributes (the account credentials), kept in the Secret
// Service under "store-key" and made there on first use. With no Secret Service the store is
// refused the key (SecretServiceUnavailable, "no secret service available: …"), so credentials
// are never written or read in clear.
#pragma once

#include "Platform/Data/KeyProvider.h"

namespace nova::secrets {

class SecretKeyProvider final : public data::KeyProvider {
 public:
  static constexpr const char* key_name = "store-key";

  data::StoreKey store_key() override;
};

}  // namespace nova::secrets
