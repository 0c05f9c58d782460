// The iCalendar and vCard texts of appointments, tasks and contacts made by the test writer, and
// the recurrence rules of patterns given byte by byte.
#include "Formats/Calendar/XbICComponent.h"
#include "Formats/Tnef/LibytnefHelper.h"
#include "Formats/Tnef/LibytnefNestedHelper.h"
#include "Formats/Tnef/TnefItems.h"
#include "Formats/Tnef/TnefWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nova::test::only_item_text;
using nova::test::TnefProperties;
using nova::test::TnefWriter;

// The appointment text of a parsed stream, whatever its class.
std::string appointment(const TnefProperties& props, const std::string& messageClass = "IPM.Appointment",
                        const std::string& body = "") {
  // An empty property set or body is left out of the stream altogether, so a test can tell a
  // missing attribute from one that is present but empty.
  TnefWriter writer;
  writer.messageClass(messageClass);
  if (!props.empty()) writer.properties(props);
  if (!body.empty()) writer.body(body);
  // The stream is kept in a non-const string because the parser takes a mutable BYTE pointer. It
  // must outlive the parse call.
  std::string stream = writer.bytes();
  TNEFStruct tnef;
  TNEFInitialize(&tnef);
  tnef.Debug = 0;
  // This text stays when parsing fails, so a comparison of the whole calendar shows a parse
  // failure instead of an empty string.
  std::string text = "<not parsed>";
  if (TNEFParseMemory(reinterpret_cast<BYTE*>(stream.data()), static_cast<long>(stream.size()), &tnef) == 0)
    text = LibytnefNestedHelper::SaveVCalendar(tnef);
  // The struct is released whether or not parsing succeeded. The returned text is a string of its
  // own and does not depend on it.
  TNEFFree(&tnef);
  return text;
}

TEST(TnefWritersCalendar, FullAppointment) {
  TnefProperties props;
  // The four id bytes come back as upper-case hex, two digits each, which gives the UID 0AB102FF.
  // The end time further down adds 36,000,000,000 ticks of 100 nanoseconds, which is 3600 seconds,
  // so 14:30 becomes 15:30.
  props.named(0x0003, TnefProperties::binary, std::string("\x0A\xB1\x02\xFF", 4))
      .named(0x8201, TnefProperties::i4, nova::test::int32_value(2))
      .add(0x0C1D, TnefProperties::binary, std::string("SMTP:ann@example.org") + '\0')
      .namedString(0x823B, "Ann;  Bob;")
      .namedString(0x823C, "Cy")
      .string(0x0070, "a,b;c")
      .namedString(0x8208, "Room 1")
      .named(0x820D, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430))
      .named(0x820E, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430 + 36000000000ULL))
      .named(0x8506, TnefProperties::boolean, nova::test::int32_value(1));
  // The MtgCncl class turns the method into CANCEL. The required names split at semicolons and
  // lose the blanks around them, and the part after the last semicolon still gives an attendee
  // with an empty name. The organizer loses its SMTP: prefix and its closing zero byte. Commas and
  // semicolons in the summary gain a backslash, and the body's line break becomes a backslash and
  // an n.
  EXPECT_EQ(appointment(props, "IPM.Microsoft Schedule.MtgCncl", "Line 1\nLine 2"),
            "BEGIN:VCALENDAR\n"
            "METHOD:CANCEL\n"
            "PRODID:-//TNEF Item Export//TNEF Item Export//EN\n"
            "VERSION:2.0\n"
            "BEGIN:VEVENT\n"
            "UID:0AB102FF\n"
            "SEQUENCE:2\n"
            "ORGANIZER;CN=\"ann@example.org\":MAILTO:ann@example.org\n"
            "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=REQ-PARTICIPANT;RSVP=TRUE;CN=\"Ann\":MAILTO:Ann\n"
            "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=REQ-PARTICIPANT;RSVP=TRUE;CN=\"Bob\":MAILTO:Bob\n"
            "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=REQ-PARTICIPANT;RSVP=TRUE;CN=\"\":MAILTO:\n"
            "ATTENDEE;PARTSTAT=NEEDS-ACTION;ROLE=OPT-PARTICIPANT;RSVP=TRUE;CN=\"Cy\":MAILTO:Cy\n"
            "SUMMARY:a\\,b\\;c\n"
            "DESCRIPTION:Line 1\\nLine 2\n"
            "LOCATION: Room 1\n"
            "DTSTART:20240305T143000Z\n"
            "DTEND:20240305T153000Z\n"
            "CLASS:PRIVATE\n"
            "END:VEVENT\n"
            "END:VCALENDAR\n");
}

TEST(TnefWritersCalendar, MethodUidAndAttendeeSources) {
  // The first 30 characters are the 15 of the BEGIN line, its line feed and the 14 of the method.
  // The next check starts at 16 for the same reason.
  EXPECT_EQ(appointment(TnefProperties()).substr(0, 30), "BEGIN:VCALENDAR\nMETHOD:REQUEST");
  // A class that merely contains MtgCncl, with more text after it, is still a request.
  EXPECT_EQ(appointment(TnefProperties(), "X.MtgCnclX").substr(16, 14), "METHOD:REQUEST");
  // An id that is present but empty keeps its UID line, with nothing after the colon.
  const std::string bare = appointment(TnefProperties().named(0x0023, TnefProperties::binary, ""));
  EXPECT_NE(bare.find("\nUID:\n"), std::string::npos);
  // With 0x823B absent, the required attendees come from 0x8238.
  const std::string fallback = appointment(TnefProperties().namedString(0x8238, "Dee"));
  EXPECT_NE(fallback.find("ROLE=REQ-PARTICIPANT;RSVP=TRUE;CN=\"Dee\":MAILTO:Dee\n"), std::string::npos);
  // A present but empty list writes no attendee line, unlike the empty part after a closing
  // semicolon.
  EXPECT_EQ(appointment(TnefProperties().namedString(0x823B, "")).find("ATTENDEE"), std::string::npos);
}

TEST(TnefWritersCalendar, RtfDescriptionWinsAndIsQuoted) {
  TnefProperties props;
  // The text of the font table group must not reach the description. The \par becomes a line
  // break, written as =0A, while the equals sign of the text itself stays as it is.
  props.add(0x1009, TnefProperties::binary,
            nova::test::uncompressed_rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard one\\par two=3}"));
  const std::string text = appointment(props, "IPM.Appointment", "plain body");
  EXPECT_NE(text.find("\nDESCRIPTION;QUOTED-PRINTABLE:one=0Atwo=3\n"), std::string::npos);
  // The quoted line has a semicolon after DESCRIPTION, so this search can match only a second,
  // plain description.
  EXPECT_EQ(text.find("DESCRIPTION:"), std::string::npos);
  EXPECT_EQ(text.find("plain body"), std::string::npos);
}

TEST(TnefWritersCalendar, EveryLineEndsInOneLineFeed) {
  TnefProperties props;
  // A pattern of 31 bytes is long enough to give a rule, whereas 30 bytes give none, so the
  // recurrence line is covered by these checks too. The carriage returns come from the summary
  // here and from the body below.
  props.string(0x0070, "Sum\r\nmary").named(0x8216, TnefProperties::binary, std::string(31, '\0'));
  const std::string text = appointment(props, "IPM.Appointment", "a\r\nb");
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
}

TEST(TnefWritersCalendar, AcceptedByTheCalendarModel) {
  TnefProperties props;
  props.named(0x0003, TnefProperties::binary, "abcd").string(0x0070, "Review, final; really")
      .named(0x820D, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430));
  // This sends the written text back through the calendar parser, with an escaped comma and
  // semicolon in its summary. The pointer is asserted before the event is read from it.
  const auto calendar = XbICVCalendar::vCalendarFromString(appointment(props));
  ASSERT_TRUE(calendar);
  EXPECT_TRUE(calendar->firstEvent());
}

TEST(TnefWritersTask, FullTask) {
  TnefProperties props;
  // Bob stands in both 0x0E04 and 0x811F but may get only one ATTENDEE line.
  props.namedString(0x8122, "Ann").string(0x0E04, "Bob").namedString(0x811F, "Bob; Cy")
      .add(0x3007, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430))
      .named(0x8517, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430))
      .named(0x8506, TnefProperties::boolean, nova::test::int32_value(0));
  // The UID of a task is the message id and its summary is the message subject, so both are set on
  // the writer and not as properties.
  const std::string text = only_item_text(
      TnefWriter().messageClass("IPM.Task").messageId("id-1").subject("Pay, now").body("Do\nit").properties(props).bytes());
  EXPECT_EQ(text,
            "BEGIN:VCALENDAR\n"
            "PRODID:-//TNEF Item Export//TNEF Item Export//EN\n"
            "VERSION:2.0\n"
            "METHOD:PUBLISH\n"
            "BEGIN:VTODO\n"
            "UID:id-1\n"
            "ORGANIZER:Ann\n"
            "ATTENDEE;CN=Bob;ROLE=REQ-PARTICIPANT:Bob\n"
            "ATTENDEE;CN=Cy;ROLE=REQ-PARTICIPANT:Cy\n"
            "SUMMARY:Pay\\, now\n"
            "DESCRIPTION:Do\\nit\n"
            "DTSTAMP:20240305T143000Z\n"
            "DUE:20240305T143000Z\n"
            "CLASS:PUBLIC\n"
            "END:VTODO\n"
            "END:VCALENDAR\n");
}

TEST(TnefWritersContact, FullContact) {
  TnefProperties props;
  // Of the three address properties only 0x8093 gives an EMAIL line here; the empty 0x8083 must
  // not leave a blank one. The CR LF inside the street becomes a single =0A, and the birthday
  // keeps the date without its time.
  props.string(0x3001, "Ann Example").string(0x3A11, "Example").string(0x3A06, "Ann")
      .string(0x3A16, "Acme").string(0x3A18, "Sales").string(0x3A17, "Boss")
      .string(0x3A27, "Town").string(0x3A29, "1 Main St\r\nFloor 2")
      .string(0x3A1C, "+1 555").string(0x3A08, "+1 556")
      .namedString(0x8083, "").namedString(0x8084, "ann@example.org").namedString(0x8093, "ann2@example.org")
      .add(0x3A42, TnefProperties::time, nova::test::filetime(nova::test::march_5_2024_1430));
  const std::string text =
      only_item_text(TnefWriter().messageClass("IPM.Contact").body("Met\nat fair").properties(props).bytes());
  EXPECT_EQ(text,
            "BEGIN:VCARD\n"
            "VERSION:2.1\n"
            "FN:Ann Example\n"
            "N:Example;Ann;;;\n"
            "ORG:Acme;Sales\n"
            "TITLE:Boss\n"
            "NOTE;QUOTED-PRINTABLE:Met=0Aat fair\n"
            "ADR;QUOTED-PRINTABLE;WORK:;;1 Main St=0AFloor 2;Town;;;\n"
            "TEL;CELL:+1 555\n"
            "TEL;WORK:+1 556\n"
            "EMAIL:ann2@example.org\n"
            "BDAY:2024-03-05\n"
            "END:VCARD\n");
}

TEST(TnefWritersContact, CompanyOnlyAndAddressParts) {
  const std::string company = only_item_text(
      TnefWriter().messageClass("IPM.Contact").properties(TnefProperties().string(0x3A16, "Acme")).bytes());
  // Without a personal name the company stands in for FN, while N is still written with its five
  // fields empty. No ADR line appears because no address part is set.
  EXPECT_EQ(company, "BEGIN:VCARD\nVERSION:2.1\nFN:Acme\nN:;;;;\nORG:Acme\nEND:VCARD\n");
  const std::string city = only_item_text(
      TnefWriter().messageClass("IPM.Contact").properties(TnefProperties().string(0x3A27, "Town")).bytes());
  // One address part is enough for an ADR line, and the missing ones keep their semicolons so that
  // the town stays in the fourth field.
  EXPECT_NE(city.find("\nADR;QUOTED-PRINTABLE;WORK:;;;Town;;;\n"), std::string::npos);
}

// One recurrence pattern and the line expected from it.
struct RruleCase {
  const char* what;
  // Pairs of offset and value laid over a block of zeros, so a case lists only the bytes that
  // matter to it.
  std::vector<std::pair<std::size_t, unsigned char>> bytes;
  // The length passed to the parser, which decides whether a count byte near the end can be read.
  std::size_t size;
  const char* rule;  // null: no line
};

TEST(TnefWritersRrule, Rules) {
  // Byte 0x04 picks the frequency: 0x0A daily, 0x0B weekly, 0x0C monthly, 0x0D yearly. Day masks
  // start with Sunday at bit 0, so 0x3E is Monday to Friday and 0x41 is Sunday and Saturday.
  // Position 5 means the last one, hence BYSETPOS=-1. A rule by position has its count at 0x22,
  // which is offset 34 and needs 35 bytes; at 34 bytes COUNT is dropped. The monthly rule by day
  // has its count at 0x1E, which fits in 31 bytes.
  const RruleCase cases[] = {
      {"monthly by position", {{0x04, 0x0C}, {0x06, 3}, {0x16, 0x20}, {0x1A, 5}, {0x0E, 1}}, 35,
       "RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1;INTERVAL=1\n"},
      {"monthly by position with count", {{0x04, 0x0C}, {0x06, 3}, {0x16, 0x20}, {0x1A, 2}, {0x0E, 1}, {0x1E, 0x21}, {0x22, 7}},
       35, "RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=2;INTERVAL=1;COUNT=7\n"},
      {"monthly count byte missing at 34 bytes", {{0x04, 0x0C}, {0x06, 3}, {0x16, 0x20}, {0x1A, 5}, {0x0E, 1}, {0x1E, 0x21}},
       34, "RRULE:FREQ=MONTHLY;BYDAY=FR;BYSETPOS=-1;INTERVAL=1\n"},
      {"monthly by day", {{0x04, 0x0C}, {0x06, 2}, {0x0E, 2}, {0x16, 15}, {0x1A, 0x22}, {0x1E, 4}}, 31,
       "RRULE:FREQ=MONTHLY;INTERVAL=2;BYMONTHDAY=15;COUNT=4\n"},
      {"daily weekdays", {{0x04, 0x0A}, {0x16, 0x3E}, {0x1A, 0x21}, {0x1E, 10}}, 31,
       "RRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=10\n"},
      {"daily count", {{0x04, 0x0A}, {0x16, 0x21}, {0x1A, 3}}, 31, "RRULE:FREQ=DAILY;COUNT=3\n"},
      {"weekly", {{0x04, 0x0B}, {0x0E, 1}, {0x16, 0x41}}, 31, "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=SU,SA\n"},
      {"yearly February", {{0x04, 0x0D}, {0x0A, 0x60}, {0x0B, 0xAE}, {0x06, 2}, {0x16, 3}}, 31,
       "RRULE:FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=3\n"},
      {"yearly unknown month", {{0x04, 0x0D}, {0x0A, 0x61}, {0x0B, 0xAE}}, 31, "RRULE:FREQ=YEARLY;BYMONTH=0\n"},
      {"yearly count from 35 bytes", {{0x04, 0x0D}, {0x06, 3}, {0x16, 0x02}, {0x1A, 1}, {0x1E, 0x22}, {0x22, 9}}, 35,
       "RRULE:FREQ=YEARLY;BYMONTH=1;BYDAY=MO;BYSETPOS=1;COUNT=9\n"},
      {"yearly count byte missing at 34 bytes", {{0x04, 0x0D}, {0x1E, 0x22}}, 34, "RRULE:FREQ=YEARLY;BYMONTH=1\n"},
      {"yearly at 31 bytes", {{0x04, 0x0D}, {0x1E, 0x22}}, 31, "RRULE:FREQ=YEARLY;BYMONTH=1\n"},
      {"unknown frequency", {{0x04, 0x09}}, 31, "RRULE:FREQ=\n"},
      {"30 bytes", {{0x04, 0x0A}}, 30, nullptr},
  };
  // One struct without properties serves all cases, which is why the daily rules here have no
  // INTERVAL.
  TNEFStruct tnef;
  TNEFInitialize(&tnef);
  for (const RruleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A heap block of exactly the pattern's size, so that a read past it is a sanitizer report.
    std::vector<unsigned char> bytes(c.size, 0);
    for (const auto& [at, value] : c.bytes)
      if (at < c.size) bytes[at] = value;
    const auto rule = LibytnefNestedHelper::PrintRrule(bytes.data(), bytes.size(), tnef);
    // A pattern that is too short gives no value at all, while an unknown frequency still gives a
    // line with an empty FREQ. The two must stay distinct.
    if (c.rule)
      EXPECT_EQ(rule, std::string(c.rule));
    else
      EXPECT_FALSE(rule);
  }
  TNEFFree(&tnef);
}

TEST(TnefWritersRrule, DailyIntervalFromItsProperty) {
  std::string pattern(31, '\0');
  pattern[0x04] = 0x0A;
  pattern[0x16] = 0x22;
  pattern[0x1A] = 5;
  TnefProperties props;
  // The interval 3 comes from property 0x0011, not from the pattern, which supplies only the count
  // 5. The explicit length 4 keeps the zero bytes that a plain literal would lose.
  props.named(0x0011, TnefProperties::i2, std::string("\x03\0\0\0", 4)).named(0x8216, TnefProperties::binary, pattern);
  EXPECT_NE(appointment(props).find("\nRRULE:FREQ=DAILY;INTERVAL=3;COUNT=5\n"), std::string::npos);
}

TEST(TnefWritersText, EscapingQuotingAndLookups) {
  // Unlike the quoted form below, escaping keeps a carriage return, as a backslash and an r.
  EXPECT_EQ(LibytnefNestedHelper::escapeString("a\\b\nc\rd;e,f"), "a\\\\b\\nc\\rd\\;e\\,f");
  std::string quoted;
  LibytnefNestedHelper::appendQuoted(quoted, "a\r\nb=c");
  EXPECT_EQ(quoted, "a=0Ab=c");
  // The zero byte in the middle is skipped without ending the text, and the single byte 0xE9 comes
  // out as a two-byte UTF-8 character.
  const unsigned char bytes[] = {'x', '\n', 0, 0xE9, 0};
  quoted.clear();
  LibytnefNestedHelper::appendQuoted(quoted, bytes, sizeof bytes);
  EXPECT_EQ(quoted, "x=0A\u00e9");
  // Byte 0x81 has no character in Windows-1252, so the result is no text instead of a replacement
  // character.
  const unsigned char undefined[] = {0x81, 0};
  EXPECT_FALSE(LibytnefNestedHelper::variableLengthToString(undefined, sizeof undefined));
  // The length 19 stops just before the closing brace, so the outer group is still open at the
  // end. The nested group with the c adds nothing, and the raw line feed becomes an escaped one.
  EXPECT_EQ(LibytnefNestedHelper::PrintRTF(reinterpret_cast<const unsigned char*>("{\\rtf1 a,b;{\\b c}\nd}"), 19),
            "a\\,b\\;\\nd\n");
}

}  // namespace
