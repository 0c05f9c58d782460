/*
 * Builds two views of a draft: a full shadow that reuses fill_message for its inherited message
 * fields, and a small identity that needs nothing but a zguid.
 */
#include "Store/Shadows/VLMLocalMessageShadow.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMShadowDecode.h"

std::shared_ptr<VLMLocalMessageShadow> VLMLocalMessageShadow::make(const VLMLocalMessage& draft) {
  VLMAccount sender = draft.sender();
  if (!sender) throw VLMError(draft_error::missing_sender);

  auto shadow = std::make_shared<VLMLocalMessageShadow>();
  shadow->local_message = VLMShadowRef<VLMLocalMessage>(draft);
  shadow->sender_shadow = VLMAccountShadow::make(sender);
  // Only an absent subject gets this text; an empty one stays empty.
  shadow->subject = draft.subject().value_or("No Subject");
  // Called without an account shadow, so the inherited account is a separate object from
  // sender_shadow even when both describe one account.
  shadow->fill_message(draft);
  shadow->c_type = vlm_decode_composer_type(draft.composerType());
  shadow->c_style = vlm_decode_composer_style(draft.composerStyle());
  shadow->send_archive = draft.sendAndArchive();
  shadow->gmail_draft_id = draft.draft_gmailMessageId().value_or("");
  if (VLMMessageId record = draft.messageId()) shadow->rfc_message_id = record.messageId().value_or("");
  shadow->local_editing_draft = draft.local_editing_draft();
  if (VLMMessage reply = draft.replyMessage()) shadow->reply_message_shadow = VLMMessageShadow::make(reply);
  return shadow;
}

std::shared_ptr<VLMLocalMessageInfo> VLMLocalMessageInfo::make(const VLMLocalMessage& draft) {
  std::string zguid = draft.zguid();
  // Tests the local zguid, not the Gmail id: a draft without a Gmail id passes and gets an empty
  // gmail_draft_id.
  if (zguid.empty()) throw VLMError(draft_error::missing_gmail_draft);
  auto info = std::make_shared<VLMLocalMessageInfo>();
  info->draft_guid = std::move(zguid);
  info->gmail_draft_id = draft.draft_gmailMessageId().value_or("");
  info->send_archive = draft.sendAndArchive();
  return info;
}
