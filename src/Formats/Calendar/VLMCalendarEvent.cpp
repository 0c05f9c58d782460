/*
 * Takes one UID out of iCalendar text: libical parses a copy of it, the VCALENDAR and its first
 * VEVENT are picked from the tree, and the UID is copied out before the tree is freed on return.
 */
#include "Formats/Calendar/VLMCalendarEvent.h"

#include <libical/ical.h>

#include <memory>

namespace {

struct ComponentFree {
  void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};

icalcomponent* calendar_of(icalcomponent* root) {
  switch (icalcomponent_isa(root)) {
    case ICAL_VCALENDAR_COMPONENT: return root;
    // Text with several top-level components parses into an XROOT, so the calendar sits one level
    // down.
    case ICAL_XROOT_COMPONENT: return icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT);
    default: return nullptr;
  }
}

}  // namespace

std::optional<VLMCalendarEvent> VLMCalendarEvent::first_event(std::string_view ics_text) {
  const std::string text(ics_text);  // the parser reads up to the first NUL
  std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(text.c_str()));
  if (!root) return std::nullopt;
  icalcomponent* calendar = calendar_of(root.get());
  if (!calendar) return std::nullopt;
  icalcomponent* event = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
  if (!event) return std::nullopt;
  VLMCalendarEvent result;
  // An event without a UID still counts as found; only `uid` stays empty.
  if (const char* uid = icalcomponent_get_uid(event)) result.uid = std::string(uid);
  return result;
}
