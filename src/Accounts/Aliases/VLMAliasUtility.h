// Making the alias rows that mirror an account's send-as addresses. Runs inside the caller's
// store transaction.
#pragma once

#include "Platform/Data/Transaction.h"
#include "Store/Entities/VLMEntities.h"

#include <string>

class VLMAliasUtility {
 public:
  VLMAliasUtility() = delete;

  // A new alias of `owner` for `address` (taken as given) with the owner's state and type, and
  // its account folder on disk. Throws the folder's path error; the row stays in the
  // transaction then.
  static VLMAlias create_alias(const std::string& address, const VLMAccount& owner, nova::data::Transaction& transaction);
};
