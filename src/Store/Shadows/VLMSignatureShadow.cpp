/*
 * Copies a signature together with a shadow of its account. Absent HTML, text or identifier
 * becomes empty text, so readers need no null check.
 */
#include "Store/Shadows/VLMSignatureShadow.h"

#include "Core/Errors/VLMErrorEnums.h"

std::shared_ptr<VLMSignatureShadow> VLMSignatureShadow::make(const VLMSignature& entity) {
  auto shadow = std::make_shared<VLMSignatureShadow>();
  shadow->zguid = entity.zguid();
  shadow->sign_html = entity.signHtml().value_or("");
  shadow->sign_text = entity.signText().value_or("");
  shadow->sign_gmail = entity.signGmail();
  shadow->sign_default = entity.signDefault();
  shadow->sign_identifier = entity.signIdentifier().value_or("");
  shadow->signature = VLMShadowRef<VLMSignature>(entity);
  VLMAccount owner = entity.account();
  // The fields read so far are discarded with the local pointer; callers never get a shadow
  // without an account.
  if (!owner) throw VLMError(data_error::missing_account);
  shadow->account = VLMAccountShadow::make(owner);
  return shadow;
}
