// Looks an invitation's event up in the account's Google calendar by its iCalendar UID
// (calendar.events.list with iCalUID and maxResults 10, on `calendar_id` or "primary"). The
// result is the VLMCalendarEvents answer. Fails with gmail_error.invalid_calendar_event_uid
// before any request when `event_uid` is unset; a failed call finishes with its error.
#pragma once

#include "Accounts/Google/VLMQueryServiceConnGmailOperation.h"

#include <optional>
#include <string>

class VLMCalendarGetEventsGmailOperation : public VLMQueryServiceConnGmailOperation {
 public:
  static constexpr int max_events = 10;

  std::optional<std::string> event_uid;
  std::optional<std::string> calendar_id;

  bool is_calendar_service() override { return true; }
  nova::google::ServiceQuery build_query() override;
  void query_completed(VLMValue result, std::optional<VLMError> error) override;
};
