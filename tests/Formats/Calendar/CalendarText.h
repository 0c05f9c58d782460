// iCalendar texts for the calendar tests: a property line wrapped into an event of a calendar.
#pragma once

#include "Formats/Calendar/XbICComponent.h"

#include <libical/ical.h>

#include <cstddef>
#include <memory>
#include <string>

namespace nova::test {

inline std::string calendar_with_event(const std::string& event_lines, const std::string& calendar_lines = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Nova tests//EN\r\n" + calendar_lines +
         "BEGIN:VEVENT\r\nUID:test-1\r\n" + event_lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// A calendar with `levels` components inside one another below its VCALENDAR (so `levels` + 1
// deep), each opened by the line `begin` and closed by `end`.
inline std::string nested_calendar(std::size_t levels, const std::string& begin = "BEGIN:X-N\r\n",
                                   const std::string& end = "END:X-N\r\n") {
  std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Nova tests//EN\r\n";
  text.reserve(text.size() + levels * (begin.size() + end.size()) + 15);
  for (std::size_t i = 0; i < levels; ++i) text += begin;
  for (std::size_t i = 0; i < levels; ++i) text += end;
  return text + "END:VCALENDAR\r\n";
}

// The event of such a text.
inline std::shared_ptr<XbICVEvent> event_of(const std::string& text) {
  const auto calendar = XbICVCalendar::vCalendarFromString(text);
  return calendar ? calendar->firstEvent() : nullptr;
}

// The first property of a kind in the event of a one-event calendar.
inline std::shared_ptr<XbICProperty> event_property(const std::string& event_lines, icalproperty_kind kind,
                                                    const std::string& calendar_lines = "") {
  const auto event = event_of(calendar_with_event(event_lines, calendar_lines));
  return event ? event->firstPropertyOfKind(kind) : nullptr;
}

}  // namespace nova::test
