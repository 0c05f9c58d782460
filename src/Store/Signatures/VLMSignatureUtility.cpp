#include "Store/Signatures/VLMSignatureUtility.h"

VLMSignature VLMSignatureUtility::gmail_signature(const VLMAccount& account) {
  if (!account) return VLMSignature();
  for (const VLMSignature& signature : account.signatures()) {
    if (signature.signGmail() > 0) return signature;
  }
  return VLMSignature();
}
