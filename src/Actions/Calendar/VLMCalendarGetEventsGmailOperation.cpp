/*
 * Builds the events list call for one UID and turns the body of its answer into a
 * VLMCalendarEvents result for the next step.
 */
#include "Actions/Calendar/VLMCalendarGetEventsGmailOperation.h"

#include "Actions/Calendar/VLMCalendarEvents.h"
#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMCalendarGetEventsGmailOperation::build_query() {
  if (!event_uid) throw VLMError(gmail_error::invalid_calendar_event_uid);
  // The UID is a query value: the client percent-encodes it, "&", "+" and "#" included.
  return nova::google::Query::get(vlm_calendar_events_path(calendar_id),
                                  {{"iCalUID", *event_uid}, {"maxResults", std::to_string(max_events)}});
}

void VLMCalendarGetEventsGmailOperation::query_completed(VLMValue result, std::optional<VLMError> error) {
  if (error) {
    finish(VLMValue(), std::move(error));
    return;
  }
  const std::string* body = result.get<std::string>();
  // Exceptions are switched off, so bad JSON gives a discarded value and a missing body gives
  // null; neither is an object, and both end as a missing event.
  nlohmann::json list = body ? nlohmann::json::parse(*body, nullptr, false) : nlohmann::json();
  if (!list.is_object()) {
    finish(VLMValue(), VLMError(gmail_error::missing_calendar_event));
    return;
  }
  // An object without events still succeeds here; the patch step is the one that refuses an empty
  // list.
  finish(VLMValue(VLMCalendarEvents{std::move(list)}), std::nullopt);
}
