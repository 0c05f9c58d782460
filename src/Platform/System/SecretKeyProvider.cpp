#include "Platform/System/SecretKeyProvider.h"

#include "Platform/System/SecretStore.h"

namespace nova::secrets {

data::StoreKey SecretKeyProvider::store_key() { return application_key(key_name); }

}  // namespace nova::secrets
