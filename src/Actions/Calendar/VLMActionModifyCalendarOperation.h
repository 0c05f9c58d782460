// The operation of "action_modify_calendar", the answer to a calendar invitation: the event of
// the record's UID looked up in the account's Google calendar, the account's attendee answered
// through a patch with notifications, and the answer kept on the attachment by the closing step
// (which also records a failure: then event_invite stays as it was).
//
// Fails with gmail_error.missing_calendar_event_action before any request when the record has
// no answer (or the answer none).
#pragma once

#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Actions/Run/VLMActionGenericOperation.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMAttachmentShadow.h"

class VLMActionModifyCalendarOperation : public VLMActionGenericOperation {
 public:
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override;
};

// The closing step: event_invite and the thread's rows (VLMCalendarAnswerStore).
class VLMCalendarModifyEventsDataOperation : public VLMActionGenericCompleteDataOperation {
 public:
  std::shared_ptr<VLMAttachmentShadow> attachment_shadow;
  calendar_action cal_action = calendar_action::accept;

  void update_store(const std::shared_ptr<VLMActionShadow>& shadow, nova::data::Transaction& transaction) override;
};
