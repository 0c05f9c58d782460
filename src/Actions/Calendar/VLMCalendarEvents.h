// The answer of Google Calendar's events list (calendar.events.list): the events in "items",
// as the API gives them, so that a patch sends an event back whole.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include <string>

struct VLMCalendarEvents {
  nlohmann::json list = nlohmann::json::object();

  // The listed events (an empty array when the answer has none).
  nlohmann::json items() const;
};

// The text form of an operation result: the number of events, never their content.
std::string vlm_text(const VLMCalendarEvents& events);

// The path of a calendar's events, the calendar id (default "primary") one percent-encoded path
// segment, so that no id can change which call is made.
std::string vlm_calendar_events_path(const std::optional<std::string>& calendar_id);
