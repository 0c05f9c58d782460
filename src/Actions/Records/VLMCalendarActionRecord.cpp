// The record of an answer to a calendar invitation.
#include "Actions/Records/VLMActionCreateDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Store/Actions/VLMActionUtility.h"

VLMAction VLMActionCreateDataOperation::create_calendar_action(const VLMRunActionInfo& info,
                                                               nova::data::Transaction& t) {
  VLMAttachment attachment;
  if (info.attachments && !info.attachments->empty()) attachment = info.attachments->front().in(t);
  if (!attachment) throw VLMError(data_error::missing_attachment);

  VLMAction record = VLMActionUtility::create_action(info.action_type, t);
  if (VLMMessage message = attachment.message()) record.set_action_account(message.account());
  record.set_action_attachment(attachment);
  record.set_attachment_calendar_action(raw_value(info.calendar_action));
  // The event answered: the first of the invitation's file, which exists once it is downloaded.
  if (info.calendar_action != calendar_action::none) {
    if (const auto event = VLMAttachmentUtility::calendar_events(attachment))
      if (const auto uid = event->UID()) record.set_attachment_calendar_event_uid(*uid);
  }
  return record;
}
