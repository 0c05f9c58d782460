/*
 * Chooses an account's signature and reads its content for a composer style. One scan serves both
 * flags, and account_signature runs it by preference before taking the first signature; a null
 * handle gives an empty result.
 */
#include "Store/Signatures/VLMSignatureUtility.h"

VLMSignature VLMSignatureUtility::signature_with_flag(const VLMAccount& account, Flag flag) {
  if (!account) return VLMSignature();
  for (const VLMSignature& signature : account.signatures()) {
    if ((signature.*flag)() > 0) return signature;
  }
  return VLMSignature();
}

VLMSignature VLMSignatureUtility::default_signature(const VLMAccount& account) {
  return signature_with_flag(account, &VLMSignature::signDefault);
}

VLMSignature VLMSignatureUtility::gmail_signature(const VLMAccount& account) {
  return signature_with_flag(account, &VLMSignature::signGmail);
}

VLMSignature VLMSignatureUtility::account_signature(const VLMAccount& account) {
  if (!account) return VLMSignature();
  // With A flagged for Gmail and B as default, B wins even if A comes first in the set.
  if (VLMSignature chosen = default_signature(account)) return chosen;
  if (VLMSignature chosen = gmail_signature(account)) return chosen;
  const std::vector<VLMSignature> all = account.signatures();
  return all.empty() ? VLMSignature() : all.front();
}

std::optional<std::string> VLMSignatureUtility::signature_body(const VLMSignature& signature, composer_style style) {
  if (!signature) return std::nullopt;
  switch (style) {
    case composer_style::html: return signature.signHtml().value_or("");
    case composer_style::plain: return signature.signText().value_or("");
    // No value means the style has no signature content, unlike the empty string an absent HTML or
    // text gives.
    case composer_style::markdown: return std::nullopt;
  }
  return std::nullopt;
}
