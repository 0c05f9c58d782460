/*
 * Copies an account's fields into a shared plain object, with absent texts and bytes made empty
 * and stored numbers decoded to enums.
 */
#include "Store/Shadows/VLMAccountShadow.h"

#include "Store/Shadows/VLMShadowDecode.h"

std::shared_ptr<VLMAccountShadow> VLMAccountShadow::of(const VLMAccount& account,
                                                      const std::shared_ptr<VLMAccountShadow>& made) {
  // Compares identity alone: a reused shadow keeps the values it was made with, even if the
  // account has changed since. Call make() for fresh ones.
  if (made && made->account.id() == account.object_id()) return made;
  return make(account);
}

std::shared_ptr<VLMAccountShadow> VLMAccountShadow::make(const VLMAccount& account) {
  auto shadow = std::make_shared<VLMAccountShadow>();
  shadow->zguid = account.zguid();
  shadow->account = VLMShadowRef<VLMAccount>(account);
  shadow->mail = account.mail().value_or("");
  shadow->account_mail = shadow->mail;
  // For an alias, `mail` stays its own address while `account_mail` becomes the owner's. Without
  // an owner, or an owner's mail, both hold the alias's address.
  if (VLMAlias alias = VLMAlias::cast(account.object())) {
    if (VLMAccount owner = alias.account()) {
      if (auto owner_mail = owner.mail()) shadow->account_mail = *owner_mail;
    }
  }
  shadow->tokenData = account.tokenData().value_or(nova::data::Bytes{});
  shadow->token_refresh = account.tokenRefresh().value_or("");
  shadow->account_typex = vlm_decode_account_type(account.accountType());
  shadow->push_state = vlm_decode_push_state(account.pushState());
  shadow->newsletter_state = vlm_decode_newsletter_state(account.newsletterState());
  shadow->watchExpirationDate = account.gmailWatchExpirationDate();
  return shadow;
}
