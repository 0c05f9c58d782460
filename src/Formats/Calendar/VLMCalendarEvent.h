// An event of a calendar attachment, as far as the invitation answers read it: its UID. The text
// is read by libical's iCalendar parser (never its MIME reader).
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct VLMCalendarEvent {
  std::optional<std::string> uid;

  // The first VEVENT of the VCALENDAR that the text holds (the first VCALENDAR of several);
  // none when the text does not parse as one or holds no event.
  static std::optional<VLMCalendarEvent> first_event(std::string_view ics_text);
};
