// Lookups on the signatures of an account or alias: which one its messages get, and which content
// of it a message of a given style uses. Call them inside the transaction the entities belong to.
#pragma once

#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <cstdint>
#include <optional>
#include <string>

class VLMSignatureUtility {
 public:
  VLMSignatureUtility() = delete;

  // One of the signature's 16-bit flags (&VLMSignature::signDefault, &VLMSignature::signGmail).
  using Flag = std::int16_t (VLMSignature::*)() const;

  // The first of the account's signatures (in the set's order) whose flag is above 0, or a null
  // handle.
  static VLMSignature signature_with_flag(const VLMAccount& account, Flag flag);
  // The first signature flagged `signDefault`.
  static VLMSignature default_signature(const VLMAccount& account);
  // The first of the account's signatures (in the set's order) copied from Gmail (`signGmail`
  // above 0), or a null handle.
  static VLMSignature gmail_signature(const VLMAccount& account);
  // The signature the account's messages get: the default one, else the Gmail one, else any of
  // its signatures; a null handle when it has none.
  static VLMSignature account_signature(const VLMAccount& account);
  // The signature's content for a message style: its HTML for html, its text for plain, none
  // for markdown (and for a null handle). An absent content reads as empty.
  static std::optional<std::string> signature_body(const VLMSignature& signature, composer_style style);
};
