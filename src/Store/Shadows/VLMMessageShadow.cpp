/*
 * Fills a message shadow from its entity. make serves plain messages, while a derived shadow calls
 * fill_message on itself.
 */
#include "Store/Shadows/VLMMessageShadow.h"

#include "Core/Errors/VLMErrorEnums.h"

std::shared_ptr<VLMMessageShadow> VLMMessageShadow::make(const VLMMessage& message,
                                                         const std::shared_ptr<VLMAccountShadow>& account_shadow) {
  auto shadow = std::make_shared<VLMMessageShadow>();
  shadow->fill_message(message, account_shadow);
  return shadow;
}

void VLMMessageShadow::fill_message(const VLMMessage& entity, const std::shared_ptr<VLMAccountShadow>& account_shadow) {
  // All three lookups come before the first assignment, so a failure among them changes no field.
  auto message_id = entity.gmailMessageId();
  if (!message_id) throw VLMError(data_error::missing_messageid);
  VLMAccount owner = entity.account();
  if (!owner) throw VLMError(data_error::missing_account);
  VLMThread owner_thread = entity.thread();
  if (!owner_thread) throw VLMError(data_error::missing_thread);

  zguid = entity.zguid();
  message = VLMShadowRef<VLMMessage>(entity);
  gmail_message_id = *message_id;
  account = VLMAccountShadow::of(owner, account_shadow);
  // Needs the account shadow set just above, which the thread shares when it belongs to the same
  // account.
  thread = VLMThreadShadow::make(owner_thread, account);
}
