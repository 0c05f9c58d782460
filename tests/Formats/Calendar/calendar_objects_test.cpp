// The calendar tree: reading and checking a calendar, kind queries, rebuilding and serialising,
// copies and equality, answering an attendee, calendar files.
#include "Formats/Calendar/CalendarParts.h"
#include "Formats/Calendar/CalendarText.h"
#include "Formats/Calendar/XbICFile.h"
#include "Formats/Calendar/XbICInvite.h"
#include "Formats/SystemLog/VLMFormatLog.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <libical/ical.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using nova::test::calendar_with_event;
using nova::test::event_of;

// Built once during static initialisation, before gtest starts a test. The reading and file tests
// share it, and neither changes it.
const std::string one_event = calendar_with_event("SUMMARY:One\r\n");

// Each rejected text is paired with its exact log lines, in order. A single VERSION:2.1 can be
// read and only fails the comparison, so it logs one line; a missing or doubled VERSION logs the
// failed lookup first and then the mismatch. A lone VEVENT and an empty text end in the same line,
// because neither yields a VCALENDAR.
TEST(CalendarObjects, ReadingChecksTheComponentAndItsVersion) {
  struct Case {
    std::string text;
    std::vector<std::string> log;
  } cases[] = {
      {"BEGIN:VCALENDAR\r\nVERSION:2.1\r\nEND:VCALENDAR\r\n", {"Error: Unexpected ICS File Version"}},
      {"BEGIN:VCALENDAR\r\nPRODID:x\r\nEND:VCALENDAR\r\n", {"Error: Version Error", "Error: Unexpected ICS File Version"}},
      {"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nVERSION:2.0\r\nEND:VCALENDAR\r\n",
       {"Error: Version Error", "Error: Unexpected ICS File Version"}},
      {"BEGIN:VEVENT\r\nUID:lone\r\nEND:VEVENT\r\n", {"Error: Unexpected Component in ICS File"}},
      {"", {"Error: Unexpected Component in ICS File"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VLMFormatLogCapture log;
    EXPECT_FALSE(XbICVCalendar::vCalendarFromString(c.text));
    EXPECT_EQ(log.lines(), c.log);
  }
  VLMFormatLogCapture log;
  const auto calendar = XbICVCalendar::vCalendarFromString(one_event);
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->version(), "2.0");
  EXPECT_TRUE(log.lines().empty());
}

// libical wraps several top-level components in an XROOT container, so the root here is no
// calendar itself. Building a calendar from such a root takes the first VCALENDAR inside it and
// passes over the second without failing.
TEST(CalendarObjects, TwoCalendarsGiveTheFirst) {
  const std::string text = calendar_with_event("SUMMARY:First\r\n") + calendar_with_event("SUMMARY:Second\r\n");
  const auto root = XbICComponent::componentWithString(text);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->kind, ICAL_XROOT_COMPONENT);
  const auto calendar = XbICVCalendar::vCalendarfromCompnent(root);
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->firstEvent()->summary(), "First");
  // Serialised, the texts of both calendars follow each other (libical's own text of its
  // container would read back as one X- component).
  EXPECT_EQ(root->stringSerializeComponent(), text);
  const auto again = XbICComponent::componentWithString(root->stringSerializeComponent());
  ASSERT_TRUE(again);
  EXPECT_EQ(again->componentsOfKind(ICAL_VCALENDAR_COMPONENT).size(), 2u);
}

TEST(CalendarObjects, TheTreeHasTheClassesAndOrderOfItsKinds) {
  const auto calendar = XbICVCalendar::vCalendarFromString(calendar_with_event(
      "SUMMARY:A\r\nSEQUENCE:1\r\nSEQUENCE:2\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT5M\r\n"
      "DESCRIPTION:x\r\nEND:VALARM\r\n",
      "METHOD:REQUEST\r\n"));
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->method(), "REQUEST");
  EXPECT_EQ(calendar->prodId(), "-//Nova tests//EN");
  const auto event = calendar->firstEvent();
  ASSERT_TRUE(std::dynamic_pointer_cast<XbICVEvent>(calendar->subcomponents.front()));
  // Both SEQUENCE lines are kept in the order written; reading does not merge duplicates.
  EXPECT_EQ(event->sequences(), (std::vector<std::int32_t>{1, 2}));
  ASSERT_EQ(event->componentsOfKind(ICAL_VALARM_COMPONENT).size(), 1u);
  EXPECT_FALSE(event->firstComponentOfKind(ICAL_VTODO_COMPONENT));
  EXPECT_EQ(event->propertiesOfKind(ICAL_SEQUENCE_PROPERTY).size(), 2u);
  // The only DESCRIPTION in the text belongs to the alarm, so the empty result also shows that an
  // event looks among its own properties and not in its subcomponents.
  EXPECT_EQ(event->description(), "") << "an event describes itself by its DESCRIPTION";
  EXPECT_NE(calendar->description().find("> Key: " + std::to_string(ICAL_VCALENDAR_COMPONENT)), std::string::npos);
}

TEST(CalendarObjects, SettersAddWhatIsMissingExceptMethod) {
  const auto calendar = XbICVCalendar::vCalendarFromString(
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:u\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  ASSERT_TRUE(calendar);
  // There is no METHOD here, so the setter has nothing to change and the calendar stays without
  // one; the two setters below append a property in that case.
  calendar->setMethod("REPLY");
  EXPECT_FALSE(calendar->method());
  calendar->setProdId("-//Nova//EN");
  calendar->setCalScale("GREGORIAN");
  EXPECT_EQ(calendar->properties.back()->kind, ICAL_CALSCALE_PROPERTY);
  EXPECT_EQ(calendar->prodId(), "-//Nova//EN");
  // A second call rewrites the PRODID already there instead of adding another. It keeps its place,
  // so the text below still has it ahead of CALSCALE.
  calendar->setProdId("-//Other//EN");
  EXPECT_EQ(calendar->propertiesOfKind(ICAL_PRODID_PROPERTY).size(), 1u);
  const std::string text = calendar->stringSerializeComponent();
  EXPECT_NE(text.find("PRODID:-//Other//EN\r\nCALSCALE:GREGORIAN\r\n"), std::string::npos) << text;
}

TEST(CalendarObjects, SerialisingKeepsOrderAndCopiesCompareEqual) {
  const std::string text = calendar_with_event(
      "DTSTART:20240305T090000Z\r\nSUMMARY:S\r\nLOCATION:L\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
      "TRIGGER:-PT5M\r\nDESCRIPTION:x\r\nEND:VALARM\r\n");
  const auto calendar = XbICVCalendar::vCalendarFromString(text);
  ASSERT_TRUE(calendar);
  EXPECT_EQ(calendar->stringSerializeComponent(), text);
  const auto copy = calendar->copy();
  EXPECT_TRUE(std::dynamic_pointer_cast<XbICVCalendar>(copy));
  EXPECT_TRUE(copy->isEqual(*calendar));
  EXPECT_NE(copy->subcomponents.front().get(), calendar->subcomponents.front().get()) << "a deep copy";
  auto& properties = copy->subcomponents.front()->properties;
  // The swap changes nothing but the order, so the false result shows that isEqual compares
  // properties position by position. The text above gives the event three properties, so index 3
  // relies on calendar_with_event adding at least one of its own.
  std::swap(properties[2], properties[3]);
  EXPECT_FALSE(copy->isEqual(*calendar));
}

TEST(CalendarObjects, TheUpdateMatchesAnyCaseWhileTheLookupIsExact) {
  const auto event = event_of(calendar_with_event(
      "ATTENDEE;CN=Ann;ROLE=REQ-PARTICIPANT;RSVP=TRUE;PARTSTAT=NEEDS-ACTION:mailto:Ann@Example.com\r\n"
      "ATTENDEE;RSVP=TRUE:MAILTO:ann@example.COM\r\n"
      "ATTENDEE;RSVP=TRUE;PARTSTAT=NEEDS-ACTION:mailto:bob@example.com\r\n"));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->lookupAttendeeStatusForEmail("ann@example.com"), -1);
  EXPECT_EQ(event->lookupAttendeeStatusForEmail("bob@example.com"), -1) << "NEEDS-ACTION is no answer";

  // Response 2 is written as PARTSTAT=TENTATIVE on both entries that match apart from case, not
  // only on the first, and their RSVP is dropped. The second entry had no PARTSTAT, so at() below
  // would throw if the update only changed existing parameters.
  event->updateAttendeeWithEmail("ann@example.com", 2);
  const auto attendees = event->attendees();
  ASSERT_EQ(attendees.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(attendees[i]->parameters.at("PARTSTAT"), "TENTATIVE");
    EXPECT_FALSE(attendees[i]->parameters.count("RSVP"));
  }
  EXPECT_EQ(attendees[0]->name(), "Ann");
  EXPECT_EQ(attendees[0]->parameters.at("ROLE"), "REQ-PARTICIPANT");
  EXPECT_EQ(attendees[2]->parameters.at("PARTSTAT"), "NEEDS-ACTION");
  EXPECT_TRUE(attendees[2]->RSVP());
  // The lookup puts mailto: in front of a bare address and then compares exactly, so this spelling
  // reaches the first attendee; the MAILTO: spelling on the next line reaches the second.
  EXPECT_EQ(event->lookupAttendeeStatusForEmail("Ann@Example.com"), 2);
  EXPECT_EQ(event->lookupAttendeeStatusForEmail("MAILTO:ann@example.COM"), 2) << "a MAILTO: prefix is used as it is";
}

// Codes 0, 1 and 2 survive the trip through their words: 1 becomes DECLINED, which reads back as
// 1. Reading takes more words than writing produces, such as YES or MAYBE, but minds the case. An
// absent, empty or unknown word gives -1, the same result as NEEDS-ACTION.
TEST(CalendarObjects, AnswerWords) {
  EXPECT_EQ(XbICVEvent::stringFixUpEmail("a@example.com"), "mailto:a@example.com");
  EXPECT_EQ(XbICVEvent::stringFixUpEmail("MAILTO:a@example.com"), "MAILTO:a@example.com");
  const std::pair<XbICInviteResponse, const char*> written[] = {{0, "ACCEPTED"}, {1, "DECLINED"}, {2, "TENTATIVE"}, {3, "UNKNOWN"}, {-1, "UNKNOWN"}};
  for (const auto& [response, word] : written) EXPECT_EQ(XbICVEvent::stringInviteResponse(response), word);
  const std::pair<const char*, XbICInviteResponse> read[] = {
      {"ACCEPT", 0}, {"ACCEPTED", 0}, {"YES", 0}, {"DECLINE", 1}, {"DECLINED", 1}, {"NO", 1},
      {"TENTATIVE", 2}, {"MAYBE", 2}, {"accepted", -1}, {"NEEDS-ACTION", -1}, {"", -1}};
  for (const auto& [word, response] : read) EXPECT_EQ(XbICVEvent::responseInviteFromString(std::string(word)), response) << word;
  EXPECT_EQ(XbICVEvent::responseInviteFromString(std::nullopt), -1);
}

TEST(CalendarObjects, TheInvitationOfAMessageIsAnsweredForOneAttendee) {
  const auto parts = nova::test::calendar_parts(nova::test::read_file(nova::test::fixtures_dir() / "invites/single-event.eml"));
  ASSERT_EQ(parts.size(), 1u);
  const auto invitation = XbICVCalendar::vCalendarFromString(parts.front());
  ASSERT_TRUE(invitation);
  EXPECT_EQ(invitation->method(), "REQUEST");
  const auto event = invitation->firstEvent();
  EXPECT_EQ(event->UID(), "02e79b96");
  EXPECT_EQ(event->attendees().size(), 3u);
  EXPECT_EQ(event->organizer()->emailAddress(), "mailto:sender@example.com");
  EXPECT_EQ(XbICInvite::responseForCalendar(*invitation, "sender@example.com"), 0);
  EXPECT_EQ(XbICInvite::responseForCalendar(*invitation, "receiver@example.com"), -1);

  // The answer is a tree of its own: its METHOD becomes REPLY, and only the receiver's entry, the
  // second attendee, gets PARTSTAT=ACCEPTED and loses RSVP. If the two trees shared nodes,
  // comparing the other attendees with those of the invitation would prove nothing.
  const auto answer = XbICInvite::inviteResponseFromCalendar(*invitation, "receiver@example.com", 0);
  EXPECT_EQ(answer->method(), "REPLY");
  EXPECT_EQ(invitation->method(), "REQUEST") << "the invitation stays as it was";
  const auto attendees = answer->firstEvent()->attendees();
  EXPECT_EQ(attendees[1]->parameters.at("PARTSTAT"), "ACCEPTED");
  EXPECT_FALSE(attendees[1]->parameters.count("RSVP"));
  EXPECT_TRUE(attendees[0]->isEqual(*event->attendees()[0]));
  EXPECT_TRUE(attendees[2]->isEqual(*event->attendees()[2]));
  EXPECT_EQ(XbICInvite::responseForCalendar(*answer, "receiver@example.com"), 0);
  // The answer as text reads back the same.
  const auto reread = XbICVCalendar::vCalendarFromString(answer->stringSerializeComponent());
  ASSERT_TRUE(reread);
  EXPECT_TRUE(reread->isEqual(*answer));
}

TEST(CalendarObjects, FilesReadKeepTheirLastRootAndWriteInOneStep) {
  nova::test::ScratchFolder folder;
  const fs::path path = folder.path() / "invite.ics";
  const auto file = XbICFile::fileWithPathname(path.string());
  EXPECT_FALSE(file->read()) << "no file yet";
  {
    VLMFormatLogCapture log;
    // A missing file ends in the same log line as an empty text, since neither holds a VCALENDAR.
    EXPECT_FALSE(XbICVCalendar::vCalendarFromFile(path.string()));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"Error: Unexpected Component in ICS File"});
  }
  const auto calendar = XbICVCalendar::vCalendarFromString(one_event);
  ASSERT_TRUE(file->writeVCalendar(*calendar));
  ASSERT_TRUE(file->read());
  EXPECT_TRUE(file->icsFileRoot->isEqual(*calendar));
  fs::remove(path);
  // The result of read() tells whether a root is held, not whether the file was read this time: it
  // is false above, before the first success, and true here with the file gone.
  EXPECT_TRUE(file->read()) << "a failed read keeps the previous root";
  const auto copy = file->copy();
  EXPECT_EQ(copy->pathname, file->pathname);
  EXPECT_NE(copy->icsFileRoot.get(), file->icsFileRoot.get());
  EXPECT_NE(file->description().find("> Pathname: " + path.string()), std::string::npos);

  VLMFormatLogCapture log;
  // invite.ics was removed above, so the parent folder does not exist and the write has to fail,
  // with false and one log line. Below, rfind from position 0 can match only at the start, which
  // makes it a prefix test and leaves the rest of the message open.
  EXPECT_FALSE(XbICFile(path.string() + "/not-a-folder/x.ics").writeVCalendar(*calendar));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Error: ", 0), 0u);
}

}  // namespace
