/*
 * Reads the events out of a calendar answer and builds the path under which a calendar's events
 * are reached.
 */
#include "Actions/Calendar/VLMCalendarEvents.h"

#include "Platform/Net/UrlEncoding.h"

nlohmann::json VLMCalendarEvents::items() const {
  const auto found = list.find("items");
  // An "items" that is not an array counts as no events, so callers can rely on getting an array.
  if (found == list.end() || !found->is_array()) return nlohmann::json::array();
  return *found;
}

std::string vlm_text(const VLMCalendarEvents& events) { return std::to_string(events.items().size()) + " events"; }

std::string vlm_calendar_events_path(const std::optional<std::string>& calendar_id) {
  return "/calendar/v3/calendars/" + nova::net::percent_encode(calendar_id.value_or("primary")) + "/events";
}
