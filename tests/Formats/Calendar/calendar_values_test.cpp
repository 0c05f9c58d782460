// Property values: what a libical value reads as, and what it rebuilds into.
#include "Formats/Calendar/XbICProperty.h"
#include "Formats/Calendar/CalendarText.h"
#include "Formats/SystemLog/VLMFormatLog.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <chrono>
#include <cstdlib>

namespace {

using namespace std::chrono;
using nova::test::calendar_with_event;
using nova::test::event_property;

// sys_days counts in UTC, so no local zone enters: utc(2024, 3, 5, 8) is 08:00 UTC on 5 March
// 2024. The date must exist, while hours and minutes are simply added to it.
XbICTime utc(int y, unsigned m, unsigned d, int h = 0, int mi = 0) {
  return XbICTime(sys_days(year(y) / month(m) / day(d))) + hours(h) + minutes(mi);
}

// The iCalendar line of a rebuilt property.
std::string rebuilt_line(const XbICProperty& property) {
  // The caller owns what icalBuildProperty returns, and the _r form hands over its text as well.
  // Both are freed here, the text only after it has been copied into line.
  icalproperty* built = property.icalBuildProperty();
  char* text = icalproperty_as_ical_string_r(built);
  std::string line = text;
  std::free(text);
  icalproperty_free(built);
  return line;
}

// A zone named as Outlook names it, defined only by the calendar's own VTIMEZONE.
const char* const windows_zone =
    "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\n"
    "BEGIN:STANDARD\r\nDTSTART:16010101T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10\r\nEND:STANDARD\r\n"
    "BEGIN:DAYLIGHT\r\nDTSTART:16010101T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\n"
    "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3\r\nEND:DAYLIGHT\r\nEND:VTIMEZONE\r\n";

// Paris is one hour ahead of UTC on 5 March and two on 5 July, so 09:00 there is 08:00 and 07:00.
// The Windows zone gives the same instants, but out of its VTIMEZONE: +0200 from the last Sunday
// of March to the last Sunday of October, otherwise +0100. A floating time names no zone and reads
// as UTC here.
TEST(CalendarValues, DateTimesReadAsTheInstantTheirZoneGives) {
  struct Case {
    const char* line;
    XbICTime instant;
  } cases[] = {
      {"DTSTART;TZID=Europe/Paris:20240305T090000\r\n", utc(2024, 3, 5, 8)},
      {"DTSTART;TZID=Europe/Paris:20240705T090000\r\n", utc(2024, 7, 5, 7)},
      {"DTSTART:20240305T090000Z\r\n", utc(2024, 3, 5, 9)},
      {"DTSTART:20240305T090000\r\n", utc(2024, 3, 5, 9)},  // floating
      {"DTSTART;TZID=W. Europe Standard Time:20240305T090000\r\n", utc(2024, 3, 5, 8)},
      {"DTSTART;TZID=W. Europe Standard Time:20240705T090000\r\n", utc(2024, 7, 5, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto property = event_property(c.line, ICAL_DTSTART_PROPERTY, windows_zone);
    ASSERT_TRUE(property);
    EXPECT_EQ(property->valueKind, ICAL_DATETIME_VALUE);
    EXPECT_EQ(std::get<XbICTime>(property->value), c.instant);
  }
}

// libical keeps the position of a walk over subcomponents inside the component itself, so looking
// up a TZID in the calendar while its children are being read can move that position and lose the
// rest. The zoned DTSTART therefore stands in the first event, with another event and a VTODO
// after it. All four children, the VTIMEZONE included, must come out.
TEST(CalendarValues, ReadingATimeThroughTheCalendarsZoneLeavesTheRestOfTheCalendarWhole) {
  const std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:x\r\n" + std::string(windows_zone) +
                           "BEGIN:VEVENT\r\nUID:a\r\nDTSTART;TZID=W. Europe Standard Time:20240305T090000\r\n"
                           "END:VEVENT\r\nBEGIN:VEVENT\r\nUID:b\r\nEND:VEVENT\r\nBEGIN:VTODO\r\nUID:c\r\nEND:VTODO\r\n"
                           "END:VCALENDAR\r\n";
  const auto calendar = XbICVCalendar::vCalendarFromString(text);
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->subcomponents.size(), 4u);
  EXPECT_EQ(calendar->componentsOfKind(ICAL_VEVENT_COMPONENT).size(), 2u);
}

TEST(CalendarValues, AZoneWhoseRulesLibicalCannotBoundIsNotExpanded) {
  // A VTIMEZONE changing every second since year 960: its TZID falls back to the local zone (UTC
  // here) at once instead of taking libical hours.
  const std::string zone =
      "BEGIN:VTIMEZONE\r\nTZID:Odd\r\nBEGIN:STANDARD\r\nDTSTART:09600101T000000\r\nTZOFFSETFROM:+0100\r\n"
      "TZOFFSETTO:+0200\r\nRRULE:FREQ=SECONDLY\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  // One change a second from 960 to 2024 would be over 33 billion entries. The check below asks
  // only that the value is a time, not which instant it is.
  const auto property = event_property("DTSTART;TZID=Odd:20240305T090000\r\n", ICAL_DTSTART_PROPERTY, zone);
  ASSERT_TRUE(property);
  EXPECT_TRUE(std::holds_alternative<XbICTime>(property->value));
}

TEST(CalendarValues, ADateTimeWithZoneRebuildsAsUtcWithoutTzidButKeepsTheEntry) {
  const auto property = event_property("DTSTART;TZID=Europe/Paris:20240305T090000\r\n", ICAL_DTSTART_PROPERTY);
  ASSERT_TRUE(property);
  EXPECT_EQ(property->parameters.at("TZID"), "Europe/Paris");
  // A UTC time written with Z may not carry a TZID, so the line leaves it out, and 09:00 in Paris
  // becomes 08:00Z. The parameter is skipped in the output, not erased from the property, as the
  // next check shows.
  EXPECT_EQ(rebuilt_line(*property), "DTSTART:20240305T080000Z\r\n");
  EXPECT_EQ(property->parameters.at("TZID"), "Europe/Paris");
}

TEST(CalendarValues, ADateReadsAsMidnightUtcAndRebuildsAsADate) {
  const auto property = event_property("DTSTART;VALUE=DATE:20240305\r\n", ICAL_DTSTART_PROPERTY);
  ASSERT_TRUE(property);
  // Dates and date-times are both stored as XbICTime, so the value alone cannot tell a date from a
  // midnight; valueKind keeps the two apart.
  EXPECT_EQ(property->valueKind, ICAL_DATE_VALUE);
  EXPECT_EQ(std::get<XbICTime>(property->value), utc(2024, 3, 5));
  EXPECT_EQ(rebuilt_line(*property), "DTSTART;VALUE=DATE:20240305\r\n");
}

TEST(CalendarValues, AWeeklyRuleWithoutEndReadsNullUntilAndLogsOnceWhenRebuilt) {
  const auto property = event_property("DTSTART:20240304T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n", ICAL_RRULE_PROPERTY);
  ASSERT_TRUE(property);
  const auto& rule = std::get<XbICRecurrence>(property->value);
  EXPECT_EQ(rule.freq, ICAL_WEEKLY_RECURRENCE);
  EXPECT_FALSE(rule.until) << "the null marker";
  EXPECT_EQ(rule.count, 0);
  EXPECT_EQ(rule.interval, 1);
  EXPECT_EQ(rule.by_day.size(), 2u);
  EXPECT_TRUE(rule.by_second.empty());

  // The capture starts after reading, so the one line belongs to rebuilding: it reports the absent
  // until as an invalid date, yet writes the rule correctly without UNTIL.
  VLMFormatLogCapture log;
  EXPECT_EQ(rebuilt_line(*property), "RRULE:FREQ=WEEKLY;BYDAY=MO,WE\r\n");
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: invalid date format"});
}

TEST(CalendarValues, ARuleWithEndAndRscaleRebuildsTheSame) {
  const auto property =
      event_property("DTSTART:20240304T090000Z\r\nRRULE:FREQ=DAILY;UNTIL=20240310T090000Z;INTERVAL=2\r\n", ICAL_RRULE_PROPERTY);
  ASSERT_TRUE(property);
  EXPECT_EQ(std::get<XbICRecurrence>(property->value).until, utc(2024, 3, 10, 9));
  VLMFormatLogCapture log;
  EXPECT_EQ(rebuilt_line(*property), "RRULE:FREQ=DAILY;UNTIL=20240310T090000Z;INTERVAL=2\r\n");
  // With an until present there is nothing to report, unlike for the endless rule above.
  EXPECT_TRUE(log.lines().empty());
}

TEST(CalendarValues, DurationsPeriodsAndNumbersReadTheirFields) {
  const auto duration = event_property("DURATION:-P1DT2H\r\n", ICAL_DURATION_PROPERTY);
  ASSERT_TRUE(duration);
  // The fields stay as written and are not summed up: sign, one day and two hours are held apart,
  // so the line comes back as -P1DT2H and not as -PT26H.
  EXPECT_EQ(std::get<XbICDuration>(duration->value), (XbICDuration{1, 0, 1, 2, 0, 0}));
  EXPECT_EQ(rebuilt_line(*duration), "DURATION:-P1DT2H\r\n");

  const auto period = event_property("FREEBUSY:20240305T090000Z/20240305T100000Z\r\n", ICAL_FREEBUSY_PROPERTY);
  ASSERT_TRUE(period);
  const auto& value = std::get<XbICPeriod>(period->value);
  EXPECT_EQ(value.start, utc(2024, 3, 5, 9));
  EXPECT_EQ(value.end, utc(2024, 3, 5, 10));

  const auto sequence = event_property("SEQUENCE:7\r\n", ICAL_SEQUENCE_PROPERTY);
  ASSERT_TRUE(sequence);
  EXPECT_EQ(std::get<std::int32_t>(sequence->value), 7);
}

TEST(CalendarValues, TextsKeepTheirEscapesAndRebuildTheSameLine) {
  const auto summary = event_property("SUMMARY:Lunch\\, then talks\r\n", ICAL_SUMMARY_PROPERTY);
  ASSERT_TRUE(summary);
  // The C++ literal stands for a single backslash. The value keeps it as the calendar has it, and
  // rebuilding must not escape it again, or each trip would add another.
  EXPECT_EQ(std::get<std::string>(summary->value), "Lunch\\, then talks");
  EXPECT_EQ(rebuilt_line(*summary), "SUMMARY:Lunch\\, then talks\r\n");

  // A kind the table does not name travels as text and rebuilds as a STRING value.
  const auto geo = event_property("GEO:48.85;2.35\r\n", ICAL_GEO_PROPERTY);
  ASSERT_TRUE(geo);
  // Built directly instead of through rebuilt_line, because the kind of the value is checked and
  // not only its text. The string from icalvalue_as_ical_string stays in libical's own memory, so
  // only the property is freed.
  icalproperty* built = geo->icalBuildProperty();
  EXPECT_EQ(icalvalue_isa(icalproperty_get_value(built)), ICAL_STRING_VALUE);
  EXPECT_EQ(std::string(icalvalue_as_ical_string(icalproperty_get_value(built))), std::get<std::string>(geo->value));
  icalproperty_free(built);

  // An X- property keeps its name.
  const auto x = event_property("X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n", ICAL_X_PROPERTY);
  ASSERT_TRUE(x);
  // X- properties share one kind whatever they are called, so the name has to travel beside it in
  // xName.
  EXPECT_EQ(x->xName, "X-MICROSOFT-CDO-BUSYSTATUS");
  EXPECT_EQ(rebuilt_line(*x), "X-MICROSOFT-CDO-BUSYSTATUS:BUSY\r\n");
}

TEST(CalendarValues, ParametersSplitAtTheFirstEqualsSignAndRebuildOnce) {
  const auto person = std::dynamic_pointer_cast<XbICPerson>(event_property(
      "ATTENDEE;CN=\"Doe, Jane\";RSVP=TRUE;X-FOO=a=b:mailto:jane@example.com\r\n", ICAL_ATTENDEE_PROPERTY));
  ASSERT_TRUE(person);
  EXPECT_EQ(person->emailAddress(), "mailto:jane@example.com");
  EXPECT_EQ(person->name(), "\"Doe, Jane\"") << "the quotes libical writes stay";
  EXPECT_TRUE(person->RSVP());
  // The key is X-FOO and the value a=b; a split at the last sign would give X-FOO=a and b.
  EXPECT_EQ(person->parameters.at("X-FOO"), "a=b");
  // Rebuilt twice over, the quoted name neither doubles its quotes nor becomes ^'.
  const std::string line = rebuilt_line(*person);
  EXPECT_NE(line.find("CN=\"Doe, Jane\""), std::string::npos) << line;
  EXPECT_NE(line.find("X-FOO=a=b"), std::string::npos) << line;
  const auto again = event_property(line, ICAL_ATTENDEE_PROPERTY);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->isEqual(*person));

  // An absent RSVP counts like FALSE. The name Ann needs no quotes, so it comes back bare, unlike
  // the one with a comma above.
  for (const char* rsvp : {"RSVP=FALSE;", ""}) {
    const auto other = std::dynamic_pointer_cast<XbICPerson>(
        event_property(std::string("ATTENDEE;") + rsvp + "CN=Ann:mailto:ann@example.com\r\n", ICAL_ATTENDEE_PROPERTY));
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->RSVP());
    EXPECT_EQ(other->name(), "Ann");
  }
}

TEST(CalendarValues, UnparsableLinesAndWrongValuesAreLogged) {
  VLMFormatLogCapture log;
  // libical turns a line it cannot parse into an X-LIC-ERROR property rather than dropping it, so
  // the line is found by that kind. The log entry starts with the number of the kind; the rest is
  // not compared.
  const auto error = event_property("NOT A PROPERTY\r\n", ICAL_XLICERROR_PROPERTY);
  ASSERT_TRUE(error);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Error: " + std::to_string(ICAL_XLICERROR_PROPERTY) + ", ", 0), 0u) << log.lines()[0];

  log.clear();
  XbICProperty summary;
  summary.kind = ICAL_SUMMARY_PROPERTY;
  summary.valueKind = ICAL_TEXT_VALUE;
  // The value is a number while valueKind asks for text. Rebuilding logs the mismatch and does not
  // throw.
  summary.value = std::int32_t(3);
  icalproperty_free(summary.icalBuildProperty());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: unknown type"});
}

TEST(CalendarValues, EqualityComparesKindsValuesByInstantAndParameters) {
  const auto paris = event_property("DTSTART;TZID=Europe/Paris:20240305T090000\r\n", ICAL_DTSTART_PROPERTY);
  const auto same_instant = event_property("DTSTART;TZID=Europe/Paris:20240305T090000\r\n", ICAL_DTSTART_PROPERTY);
  const auto in_utc = event_property("DTSTART:20240305T080000Z\r\n", ICAL_DTSTART_PROPERTY);
  ASSERT_TRUE(paris && same_instant && in_utc);
  EXPECT_TRUE(paris->isEqual(*same_instant));
  EXPECT_TRUE(paris->isEqual(*paris->copy()));
  EXPECT_FALSE(paris->isEqual(*in_utc)) << "the parameters differ";
  // Both hold 08:00 UTC and differ only in the TZID entry. Once that is copied over they are
  // equal, though they were written differently.
  in_utc->parameters = paris->parameters;
  EXPECT_TRUE(paris->isEqual(*in_utc)) << "the same instant";

  // Two properties without a value compare by their other fields, so a copy equals its original.
  XbICProperty empty;
  empty.kind = ICAL_X_PROPERTY;
  empty.valueKind = ICAL_NO_VALUE;
  EXPECT_TRUE(empty.isEqual(*empty.copy()));
  const auto person_copy = event_property("ORGANIZER:mailto:o@example.com\r\n", ICAL_ORGANIZER_PROPERTY)->copy();
  EXPECT_TRUE(std::dynamic_pointer_cast<XbICPerson>(person_copy)) << "a copy keeps its class";
}

}  // namespace
