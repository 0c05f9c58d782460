// A value snapshot of a signature.
#pragma once

#include "Store/Shadows/VLMAccountShadow.h"

#include <cstdint>

class VLMSignatureShadow {
 public:
  // Throws VLMError data_error::missing_account.
  static std::shared_ptr<VLMSignatureShadow> make(const VLMSignature& signature);

  std::string zguid;
  std::string sign_html;
  // Empty when the signature stores no text; the same holds for sign_html and sign_identifier.
  std::string sign_text;
  // Kept as the raw number; VLMSignatureUtility counts a value above 0 as set.
  std::int16_t sign_gmail = 0;
  std::int16_t sign_default = 0;
  std::string sign_identifier;
  VLMShadowRef<VLMSignature> signature;
  std::shared_ptr<VLMAccountShadow> account;
};
