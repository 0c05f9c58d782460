/*
 * Reads an event's properties as typed values and records or looks up attendees' answers to an
 * invitation. A getter checks the type held by the property it finds, so a value that could not be
 * converted looks the same as a missing property. Answers travel as numbers inside the program and
 * as PARTSTAT words in the attendee's parameters, with one function for each direction.
 */
#include "Formats/Calendar/XbICComponent.h"

#include <glib.h>
#include <libical/ical.h>

namespace {

std::string lower(const std::string& text) {
  // GLib returns a new string, which is copied and then released with g_free.
  gchar* folded = g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size()));
  std::string result = folded ? folded : text;
  g_free(folded);
  return result;
}

struct Word {
  const char* text;
  XbICInviteResponse response;
};

// Several words share a number, and the numbers must match the cases in stringInviteResponse.
// Matching is exact, so "accepted" in lower case is not found.
constexpr Word read_words[] = {
    {"ACCEPT", 0}, {"ACCEPTED", 0}, {"YES", 0},       {"DECLINE", 1},
    {"DECLINED", 1}, {"NO", 1},     {"TENTATIVE", 2}, {"MAYBE", 2},
};

}  // namespace

// Looks at the first property of the kind only. An all-day date also arrives as a point in time,
// midnight UTC, so the result does not tell it from a date-time.
std::optional<XbICTime> XbICVEvent::first_time(std::int32_t property_kind) const {
  const auto property = firstPropertyOfKind(property_kind);
  if (!property) return std::nullopt;
  if (const XbICTime* time = std::get_if<XbICTime>(&property->value)) return *time;
  return std::nullopt;
}

std::optional<XbICTime> XbICVEvent::dateStart() const { return first_time(ICAL_DTSTART_PROPERTY); }
std::optional<XbICTime> XbICVEvent::dateEnd() const { return first_time(ICAL_DTEND_PROPERTY); }
std::optional<XbICTime> XbICVEvent::dateStamp() const { return first_time(ICAL_DTSTAMP_PROPERTY); }
std::optional<XbICTime> XbICVEvent::dateCreated() const { return first_time(ICAL_CREATED_PROPERTY); }
std::optional<XbICTime> XbICVEvent::dateLastModified() const { return first_time(ICAL_LASTMODIFIED_PROPERTY); }

std::vector<std::int32_t> XbICVEvent::sequences() const {
  std::vector<std::int32_t> result;
  // Keeps repeated SEQUENCE properties in their order and leaves out those without an integer, so
  // the result may be empty.
  for (const auto& property : propertiesOfKind(ICAL_SEQUENCE_PROPERTY))
    if (const std::int32_t* number = std::get_if<std::int32_t>(&property->value)) result.push_back(*number);
  return result;
}

std::optional<std::string> XbICVEvent::UID() const { return first_text(ICAL_UID_PROPERTY); }
std::optional<std::string> XbICVEvent::location() const { return first_text(ICAL_LOCATION_PROPERTY); }
std::optional<std::string> XbICVEvent::summary() const { return first_text(ICAL_SUMMARY_PROPERTY); }
std::optional<std::string> XbICVEvent::status() const { return first_text(ICAL_STATUS_PROPERTY); }
std::string XbICVEvent::description() const { return first_text(ICAL_DESCRIPTION_PROPERTY).value_or(""); }

std::shared_ptr<XbICPerson> XbICVEvent::organizer() const {
  // Gives null both when there is no organizer and when the property is not an XbICPerson.
  return std::dynamic_pointer_cast<XbICPerson>(firstPropertyOfKind(ICAL_ORGANIZER_PROPERTY));
}

std::vector<std::shared_ptr<XbICPerson>> XbICVEvent::attendees() const {
  std::vector<std::shared_ptr<XbICPerson>> result;
  for (const auto& property : propertiesOfKind(ICAL_ATTENDEE_PROPERTY))
    if (auto person = std::dynamic_pointer_cast<XbICPerson>(property)) result.push_back(std::move(person));
  return result;
}

std::string XbICVEvent::stringFixUpEmail(const std::string& mail) {
  // rfind with position 0 tests the start of the text only. A prefix in capitals, "MAILTO:", also
  // counts and is returned unchanged.
  if (lower(mail).rfind("mailto", 0) == 0) return mail;
  return "mailto:" + mail;
}

std::string XbICVEvent::stringInviteResponse(XbICInviteResponse response) {
  switch (response) {
    case 0: return "ACCEPTED";
    case 1: return "DECLINED";
    case 2: return "TENTATIVE";
    default: return "UNKNOWN";
  }
}

// Gives -1 for a missing or unlisted word, such as "NEEDS-ACTION". The round trip holds for 0 to
// 2: 1 is written as "DECLINED" and read back as 1, while "UNKNOWN" reads as -1.
XbICInviteResponse XbICVEvent::responseInviteFromString(const std::optional<std::string>& word) {
  if (!word) return -1;
  for (const Word& entry : read_words)
    if (*word == entry.text) return entry.response;
  return -1;
}

void XbICVEvent::updateAttendeeWithEmail(const std::string& mail, XbICInviteResponse response) {
  const std::string address = lower(stringFixUpEmail(mail));
  // attendees() returns pointers to the event's own properties, so the changes below reach the
  // event. The loop does not stop at a match: an attendee listed twice is updated twice.
  for (const auto& attendee : attendees()) {
    const auto value = attendee->emailAddress();
    if (!value || lower(*value) != address) continue;
    XbICProperty::Parameters parameters = attendee->parameters;
    parameters["PARTSTAT"] = stringInviteResponse(response);
    // With the parameter gone, RSVP() returns false for this attendee.
    parameters.erase("RSVP");
    attendee->parameters = std::move(parameters);
  }
}

XbICInviteResponse XbICVEvent::lookupAttendeeStatusForEmail(const std::string& mail) const {
  const std::string address = stringFixUpEmail(mail);
  for (const auto& attendee : attendees()) {
    if (attendee->emailAddress() != address) continue;
    const auto found = attendee->parameters.find("PARTSTAT");
    // The first match decides, even without a PARTSTAT; that gives -1, the same as when no
    // attendee matches.
    return responseInviteFromString(found == attendee->parameters.end() ? std::nullopt
                                                                        : std::optional<std::string>(found->second));
  }
  return -1;
}
