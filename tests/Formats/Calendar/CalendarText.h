// iCalendar texts for the calendar tests: a property line wrapped into an event of a calendar.
#pragma once

#include "Formats/Calendar/XbICComponent.h"

#include <libical/ical.h>

#include <memory>
#include <string>

namespace nova::test {

inline std::string calendar_with_event(const std::string& event_lines, const std::string& calendar_lines = "") {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Nova tests//EN\r\n" + calendar_lines +
         "BEGIN:VEVENT\r\nUID:test-1\r\n" + event_lines + "END:VEVENT\r\nEND:VCALENDAR\r\n";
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
