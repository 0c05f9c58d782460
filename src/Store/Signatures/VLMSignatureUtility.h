// Lookups on the signatures of an account or alias. Call them inside the transaction the
// entities belong to.
#pragma once

#include "Store/Entities/VLMEntities.h"

class VLMSignatureUtility {
 public:
  VLMSignatureUtility() = delete;

  // The first of the account's signatures (in the set's order) copied from Gmail (`signGmail`
  // above 0), or a null handle.
  static VLMSignature gmail_signature(const VLMAccount& account);
};
