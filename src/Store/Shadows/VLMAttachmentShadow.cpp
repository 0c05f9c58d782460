/*
 * Copies an attachment's fields and nests the shadow of its message, which brings the account and
 * thread with it.
 */
#include "Store/Shadows/VLMAttachmentShadow.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Files/VLMPathUtility.h"

std::shared_ptr<VLMAttachmentShadow> VLMAttachmentShadow::make(const VLMAttachment& entity) {
  auto shadow = std::make_shared<VLMAttachmentShadow>();
  shadow->zguid = entity.zguid();
  shadow->name = entity.name().value_or(unnamed);
  shadow->path = VLMPathUtility::get_attachment_path(entity).string();
  shadow->is_image = entity.is_image();
  shadow->event_invite = entity.event_invite();
  shadow->downloaded = entity.downloaded();
  shadow->external = entity.external();
  shadow->attachment = VLMShadowRef<VLMAttachment>(entity);
  VLMMessage owner = entity.message();
  if (!owner) throw VLMError(data_error::missing_message);
  shadow->message = VLMMessageShadow::make(owner);
  // Checked last, so an attachment lacking both its message and its Gmail id reports
  // missing_message. A throw here also discards the message shadow already built.
  auto attachment_id = entity.gmailAttachmentId();
  if (!attachment_id) throw VLMError(data_error::missing_attachmentid);
  shadow->attachment_id = *attachment_id;
  return shadow;
}
