// The appointment and task writers.
#include "Formats/Tnef/LibytnefNestedHelper.h"

#include "Formats/Tnef/LibytnefPersonList.h"
#include "Formats/Tnef/LibytnefProperties.h"
#include "Formats/Tnef/LibytnefRtfBody.h"

#include <cstdio>
#include <cstring>

namespace P = LibytnefProperties;

namespace {

constexpr const char* prodid = "PRODID:-//TNEF Item Export//TNEF Item Export//EN\n";

std::string_view fixed_field(const char* field, std::size_t size) { return {field, strnlen(field, size)}; }

void append_time(std::string& out, std::string_view name, variableLength* value) {
  if (!value) return;
  if (const auto time = P::time(*value)) out += std::string(name) + P::icalTime(*time) + "\n";
}

void append_private_flag(std::string& out, variableLength* value) {
  if (!value) return;
  if (const auto flag = P::integer(*value)) out += *flag == 1 ? "CLASS:PRIVATE\n" : "CLASS:PUBLIC\n";
}

variableLength* named_or(MAPIProps& props, unsigned int first, unsigned int second) {
  variableLength* value = P::named(props, first);
  return value ? value : P::named(props, second);
}

// The organizer's address: the text of the value from after its first ":" ("SMTP:ann@example.org").
void append_organizer(std::string& out, MAPIProps& props) {
  std::optional<std::string> text;
  if (variableLength* key = P::standard(props, P::tag(P::binary, PR_SENDER_SEARCH_KEY)))
    text = P::windows1252(P::untilNul(P::bytes(*key)));
  else if (variableLength* address = P::standard(props, P::tag(P::string8, PR_SENDER_EMAIL_ADDRESS)))
    text = P::windows1252(P::untilNul(P::bytes(*address)));
  else if (variableLength* wide = P::standard(props, P::tag(P::unicode, PR_SENDER_EMAIL_ADDRESS)))
    text = P::utf8(P::untilNul(P::bytes(*wide)));
  if (!text) return;
  const std::size_t colon = text->find(':');
  const std::string address = colon == std::string::npos ? *text : text->substr(colon + 1);
  out += "ORGANIZER;CN=\"" + address + "\":MAILTO:" + address + "\n";
}

void append_attendees(std::string& out, variableLength* value, std::string_view role) {
  if (!value) return;
  for (const std::string& person : LibytnefPersonList::pieces(*value))
    out += "ATTENDEE;PARTSTAT=NEEDS-ACTION;" + std::string(role) + "CN=\"" + person + "\":MAILTO:" + person + "\n";
}

void append_description(std::string& out, TNEFStruct& tnef) {
  if (variableLength* rtf = P::standard(tnef.MapiProperties, P::tag(P::binary, PR_RTF_COMPRESSED)))
    if (const auto text = LibytnefRtfBody::plainText(*rtf)) {
      out += "DESCRIPTION;QUOTED-PRINTABLE:";
      LibytnefNestedHelper::appendQuoted(out, *text);
      out += "\n";
      return;
    }
  if (tnef.body.size >= 1)
    if (const auto body = LibytnefNestedHelper::variableLengthToString(tnef.body.data, tnef.body.size)) {
      out += "DESCRIPTION:" + LibytnefNestedHelper::escapeString(*body) + "\n";
      return;
    }
  if (const auto preview = LibytnefNestedHelper::stringFromMapiProp(tnef.MapiProperties, P::previewId))
    out += "DESCRIPTION:" + LibytnefNestedHelper::escapeString(*preview) + "\n";
}

}  // namespace

std::string LibytnefNestedHelper::SaveVCalendar(TNEFStruct& tnef) {
  MAPIProps& props = tnef.MapiProperties;
  std::string out = "BEGIN:VCALENDAR\n";
  const std::string message_class = P::messageClass(tnef);
  const std::size_t dot = message_class.rfind('.');
  const bool cancel = dot != std::string::npos && message_class.substr(dot) == ".MtgCncl";
  out += cancel ? "METHOD:CANCEL\n" : "METHOD:REQUEST\n";
  out += prodid;
  out += "VERSION:2.0\nBEGIN:VEVENT\n";

  if (variableLength* uid = named_or(props, P::tag(P::binary, 0x0003), P::tag(P::binary, 0x0023))) {
    out += "UID:";
    char hex[3];
    for (unsigned char byte : P::bytes(*uid)) {
      std::snprintf(hex, sizeof hex, "%02X", byte);
      out += hex;
    }
    out += "\n";
  }
  if (variableLength* sequence = P::named(props, P::tag(P::integer32, 0x8201)))
    if (const auto number = P::integer(*sequence)) out += "SEQUENCE:" + std::to_string(*number) + "\n";
  append_organizer(out, props);
  if (variableLength* required = P::named(props, P::tag(P::string8, 0x823B))) {
    append_attendees(out, required, "ROLE=REQ-PARTICIPANT;RSVP=TRUE;");
    append_attendees(out, P::named(props, P::tag(P::string8, 0x823C)), "ROLE=OPT-PARTICIPANT;RSVP=TRUE;");
  } else {
    append_attendees(out, P::named(props, P::tag(P::string8, 0x8238)), "ROLE=REQ-PARTICIPANT;RSVP=TRUE;");
  }
  if (const auto summary = stringFromMapiProp(props, PR_CONVERSATION_TOPIC))
    out += "SUMMARY:" + escapeString(*summary) + "\n";
  append_description(out, tnef);
  auto location = stringFromMapiProp(props, 0x0002);
  if (!location) location = stringFromMapiProp(props, 0x8208);
  if (location) out += "LOCATION: " + *location + "\n";
  append_time(out, "DTSTART:", named_or(props, P::tag(P::systemTime, 0x820D), P::tag(P::systemTime, 0x8516)));
  append_time(out, "DTEND:", named_or(props, P::tag(P::systemTime, 0x820E), P::tag(P::systemTime, 0x8517)));
  append_time(out, "CREATED:", P::named(props, P::tag(P::systemTime, 0x8202)));
  append_private_flag(out, P::named(props, P::tag(P::boolean, 0x8506)));
  if (variableLength* recurrence = P::named(props, P::tag(P::binary, 0x8216))) {
    const std::string_view pattern = P::bytes(*recurrence);
    if (const auto rule =
            PrintRrule(reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size(), tnef))
      out += *rule;
  }
  out += "END:VEVENT\nEND:VCALENDAR\n";
  return out;
}

std::string LibytnefNestedHelper::SaveVTask(TNEFStruct& tnef) {
  MAPIProps& props = tnef.MapiProperties;
  std::string out = "BEGIN:VCALENDAR\n";
  out += prodid;
  out += "VERSION:2.0\nMETHOD:PUBLISH\nBEGIN:VTODO\n";
  const std::string_view message_id = fixed_field(tnef.messageID, sizeof tnef.messageID);
  if (!message_id.empty())
    if (const auto uid = P::windows1252(message_id)) out += "UID:" + *uid + "\n";
  if (variableLength* organizer = P::named(props, P::tag(P::string8, 0x8122)))
    if (const auto text = variableLengthToString(organizer->data, P::bytes(*organizer).size()))
      out += "ORGANIZER:" + *text + "\n";
  if (P::standard(props, P::tag(P::string8, PR_DISPLAY_TO)))
    if (variableLength* people = P::named(props, P::tag(P::string8, 0x811F)))
      for (const std::string& person : LibytnefPersonList::pieces(*people))
        out += "ATTENDEE;CN=" + person + ";ROLE=REQ-PARTICIPANT:" + person + "\n";
  if (tnef.subject.size >= 1)
    if (const auto subject = variableLengthToString(tnef.subject.data, static_cast<std::size_t>(tnef.subject.size)))
      out += "SUMMARY:" + escapeString(*subject) + "\n";
  std::optional<std::string> description;
  if (tnef.body.size >= 1)
    description = variableLengthToString(tnef.body.data, static_cast<std::size_t>(tnef.body.size));
  else if (variableLength* preview = P::standard(props, P::tag(P::unicode, P::previewId)))
    description = P::utf8(P::untilNul(P::bytes(*preview)));
  if (description) out += "DESCRIPTION:" + escapeString(*description) + "\n";
  append_time(out, "DTSTAMP:", P::standard(props, P::tag(P::systemTime, PR_CREATION_TIME)));
  append_time(out, "DUE:", P::named(props, P::tag(P::systemTime, 0x8517)));
  append_time(out, "LAST-MODIFIED:", P::standard(props, P::tag(P::systemTime, PR_LAST_MODIFICATION_TIME)));
  append_private_flag(out, P::named(props, P::tag(P::boolean, 0x8506)));
  out += "END:VTODO\nEND:VCALENDAR\n";
  return out;
}
