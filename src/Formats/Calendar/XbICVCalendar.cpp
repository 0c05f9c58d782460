/*
 * Turns a parsed component tree into a calendar and gives access to the calendar's own text
 * properties. Loading from a path or from a string ends in vCalendarfromCompnent, which accepts
 * only a VCALENDAR with exactly one VERSION of "2.0" and otherwise logs and returns null. Getters
 * and setters work on the first property of a kind.
 */
#include "Formats/Calendar/XbICComponent.h"

#include "Formats/Calendar/XbICFile.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <libical/ical.h>

std::shared_ptr<XbICVCalendar> XbICVCalendar::vCalendarFromFile(const std::string& path, std::uint64_t size_limit) {
  const auto file = XbICFile::fileWithPathname(path);
  // The limit has to be set before read() runs on the next line.
  file->size_limit = size_limit;
  return vCalendarfromCompnent(file->read());
}

std::shared_ptr<XbICVCalendar> XbICVCalendar::vCalendarFromString(std::string_view text) {
  return vCalendarfromCompnent(componentWithString(text));
}

std::shared_ptr<XbICVCalendar> XbICVCalendar::vCalendarfromCompnent(const std::shared_ptr<XbICComponent>& component) {
  std::shared_ptr<XbICComponent> calendar = component;
  // An XROOT wraps several top-level components; only its first VCALENDAR is used.
  if (calendar && calendar->kind == ICAL_XROOT_COMPONENT) calendar = calendar->firstComponentOfKind(ICAL_VCALENDAR_COMPONENT);
  if (!calendar || calendar->kind != ICAL_VCALENDAR_COMPONENT) {
    VLMFormatLog::error("Error: Unexpected Component in ICS File");
    return nullptr;
  }
  // This cast is unchecked, so it must stay after the test of the kind.
  auto result = std::static_pointer_cast<XbICVCalendar>(calendar);
  // An absent version also compares unequal to "2.0" and is refused.
  if (result->version() != "2.0") {
    VLMFormatLog::error("Error: Unexpected ICS File Version");
    return nullptr;
  }
  return result;
}

std::optional<std::string> XbICVCalendar::method() const { return first_text(ICAL_METHOD_PROPERTY); }

void XbICVCalendar::setMethod(const std::string& method) {
  // Changes an existing METHOD only; unlike set_text, it adds none to a calendar without one.
  if (const auto property = firstPropertyOfKind(ICAL_METHOD_PROPERTY)) property->value = method;
}

std::optional<std::string> XbICVCalendar::calScale() const { return first_text(ICAL_CALSCALE_PROPERTY); }
void XbICVCalendar::setCalScale(const std::string& value) { set_text(ICAL_CALSCALE_PROPERTY, ICAL_TEXT_VALUE, value); }
std::optional<std::string> XbICVCalendar::status() const { return first_text(ICAL_STATUS_PROPERTY); }
void XbICVCalendar::setStatus(const std::string& value) { set_text(ICAL_STATUS_PROPERTY, ICAL_STATUS_VALUE, value); }
std::optional<std::string> XbICVCalendar::prodId() const { return first_text(ICAL_PRODID_PROPERTY); }
void XbICVCalendar::setProdId(const std::string& value) { set_text(ICAL_PRODID_PROPERTY, ICAL_TEXT_VALUE, value); }

std::optional<std::string> XbICVCalendar::version() const {
  const auto versions = propertiesOfKind(ICAL_VERSION_PROPERTY);
  // Two VERSION properties are refused just like none.
  if (versions.size() != 1) {
    VLMFormatLog::error("Error: Version Error");
    return std::nullopt;
  }
  if (const std::string* text = std::get_if<std::string>(&versions.front()->value)) return *text;
  return std::nullopt;
}

std::shared_ptr<XbICVEvent> XbICVCalendar::firstEvent() const {
  // Casting a null pointer gives null, so a calendar without events returns null.
  return std::static_pointer_cast<XbICVEvent>(firstComponentOfKind(ICAL_VEVENT_COMPONENT));
}

void XbICVCalendar::set_text(std::int32_t property_kind, std::int32_t value_kind, const std::string& value) {
  std::shared_ptr<XbICProperty> property = firstPropertyOfKind(property_kind);
  // value_kind applies only to a property created here; an existing one keeps its value kind and
  // parameters.
  if (!property) {
    property = std::make_shared<XbICProperty>();
    property->kind = property_kind;
    property->valueKind = value_kind;
    properties.push_back(property);
  }
  property->value = value;
}
