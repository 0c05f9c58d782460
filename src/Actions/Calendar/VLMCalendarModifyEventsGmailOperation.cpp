/*
 * Answers an invitation by editing a copy of the event and sending that copy back. build_query
 * finds the event list, checks the first event, sets the answer on the matching attendees and
 * forms the PATCH call from the result. Every check throws before a query is returned, so a
 * doubtful event leads to no request. query_completed then passes on only the error.
 */
#include "Actions/Calendar/VLMCalendarModifyEventsGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Formats/Text/VLMMailText.h"
#include "Platform/Net/UrlEncoding.h"

namespace {

// Sets the answer on the attendees of the mail; whether one matched.
bool answer_attendees(nlohmann::json& event, const std::optional<std::string>& reference_mail, const char* status) {
  const auto attendees = event.find("attendees");
  if (attendees == event.end() || !attendees->is_array()) return false;
  const std::optional<std::string> reference = reference_mail ? std::optional(vlm_lower_case(*reference_mail)) : std::nullopt;
  bool matched = false;
  // The loop does not stop at the first match, so an address listed twice is answered in both
  // places.
  for (nlohmann::json& attendee : *attendees) {
    if (!attendee.is_object()) continue;
    const auto email = attendee.find("email");
    const std::optional<std::string> mail =
        email != attendee.end() && email->is_string() ? std::optional(vlm_lower_case(email->get<std::string>())) : std::nullopt;
    if (mail != reference) continue;
    attendee["responseStatus"] = status;
    matched = true;
  }
  return matched;
}

}  // namespace

const char* VLMCalendarModifyEventsGmailOperation::response_status(calendar_action action) {
  // There is no default case, so a compiler that checks enum switches can point out a newly added
  // answer; `none` leaves the switch and gets the text below.
  switch (action) {
    case calendar_action::accept: return "accepted";
    case calendar_action::deny: return "declined";
    case calendar_action::maybe: return "tentative";
    case calendar_action::none: break;
  }
  return "none";
}

nova::google::ServiceQuery VLMCalendarModifyEventsGmailOperation::build_query() {
  // A list set directly on the operation wins; the previous operation is asked only when there is
  // none.
  std::optional<VLMCalendarEvents> list = events;
  if (!list)
    if (const VLMOperationPtr previous = previous_operation()) {
      // The result is held in a local because `found` points into it.
      const VLMValue answer = previous->result();
      if (const VLMCalendarEvents* found = answer.get<VLMCalendarEvents>()) list = *found;
    }
  if (!list) throw VLMError(gmail_error::missing_calendar_event);
  const nlohmann::json items = list->items();
  if (items.empty() || !items.front().is_object()) throw VLMError(gmail_error::missing_calendar_event);
  // The whole event is copied, so fields this code does not know go back unchanged.
  nlohmann::json event = items.front();
  const auto id = event.find("id");
  if (id == event.end() || !id->is_string() || id->get<std::string>().empty())
    throw VLMError(gmail_error::missing_calendar_event);
  // Only attendee objects inside the event change here, so the `id` iterator into the event itself
  // stays valid for the path below.
  if (!answer_attendees(event, reference_mail, response_status(cal_action)))
    throw VLMError(gmail_error::missing_calendar_event);
  // With no calendar id and the event id "ev1", the path is
  // "/calendar/v3/calendars/primary/events/ev1".
  return nova::google::Query::with_body(
      "PATCH", vlm_calendar_events_path(calendar_id) + "/" + nova::net::percent_encode(id->get<std::string>()),
      event.dump(), nova::net::HeaderList{{std::string("sendNotifications"), std::string("true")}});
}

void VLMCalendarModifyEventsGmailOperation::query_completed(VLMValue, std::optional<VLMError> error) {
  // The patched event in the answer is dropped, since the closing step works from the answer it
  // was given.
  finish(VLMValue(), std::move(error));
}
