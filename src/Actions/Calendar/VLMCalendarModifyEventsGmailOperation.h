// Sends the user's answer to an invitation: on the first event of the list (`events`, else the
// VLMCalendarEvents result of the operation before it in its chain) every attendee whose mail is
// the account's (`reference_mail`, compared in lower case) gets the answer as responseStatus,
// and the event goes back whole through calendar.events.patch with sendNotifications=true.
// Finishes with the call's error, if any, and no result.
//
// Fails with gmail_error.missing_calendar_event before any request when there is no list, no
// event, an event without id, or no attendee of the account's mail: an event the account is not
// invited to is not patched.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"
#include "Actions/Calendar/VLMCalendarEvents.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <optional>
#include <string>

class VLMCalendarModifyEventsGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  std::optional<VLMCalendarEvents> events;
  std::optional<std::string> calendar_id;
  std::optional<std::string> reference_mail;
  calendar_action cal_action = calendar_action::accept;

  // The Calendar API's responseStatus of an answer: "none", "accepted", "declined", "tentative".
  static const char* response_status(calendar_action action);

  bool is_calendar_service() override { return true; }
  nova::google::ServiceQuery build_query() override;
  void query_completed(VLMValue result, std::optional<VLMError> error) override;
};
