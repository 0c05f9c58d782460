// Message files imported as temporary local messages: dates, senders, bodies, which parts become
// attachments (inside the body or apart, under which name) and the records and files stored.
#include "Formats/Import/ImportFixture.h"
#include "Formats/Import/StoredImport.h"
#include "Formats/Import/VLMImportSettings.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Platform/Data/Uuid.h"
#include "support/UnbuildableHtml.h"

#include <chrono>

namespace fs = std::filesystem;
using nova::test::StoredImport;

namespace {

// A 2 x 3 PNG picture, base64.
const char* const png_2x3 =
    "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6BAAAAEUlEQVR4nGP4z8DwH4QZMBgAoXkL9U3EmgcAAAAASUVORK5CYII=";

// Imports messages written out in the tests and compares the stored records and files with what
// the headers and parts should give. The helpers build the message text and the expected dates;
// the fixture's import writes the text to a file, runs the message operation on it and returns
// what was stored as a StoredImport, whose fields the tests read. Address lists and attachments
// come back sorted, so the expected values follow that order and not the order in the message.
std::string multipart(const std::string& headers, const std::vector<std::string>& parts) {
  // The MIME headers are appended directly, so the given headers must end with a CRLF and must not
  // contain the blank line that ends a header block.
  std::string out = headers + "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n";
  // The CRLF before a delimiter belongs to the delimiter and not to the part. A part ending in
  // "second" is therefore expected without a line end.
  for (const std::string& part : parts) out += "--b1\r\n" + part + "\r\n";
  return out + "--b1--\r\n";
}

const std::string simple_headers = "From: Ann Lee <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Hello\r\n";

class MimeImportTest : public VLMImportFixture {
 protected:
  StoredImport import(const std::string& message) { return imported<VLMEmlMessageDataOperation>("message.eml", message); }
};

// Takes the time in UTC, so the caller applies the offset of a header first: 08:15 +0100 is
// written as 7, 15. The cast gives the microsecond precision of the stored date.
nova::data::Date utc(int year, unsigned month, unsigned day, int hour, int minute) {
  using namespace std::chrono;
  const auto days = sys_days(std::chrono::year(year) / std::chrono::month(month) / std::chrono::day(day));
  return time_point_cast<microseconds>(days + hours(hour) + minutes(minute));
}

TEST_F(MimeImportTest, DateIsTheTopmostReceivedDateThenTheDateHeaderThenTheTimeOfReading) {
  struct Case {
    std::string headers;
    std::optional<nova::data::Date> date;  // none: the time of reading
  };
  const std::string received_top = "Received: from a.example by b.example; Tue, 5 Mar 2024 14:30:00 +0000\r\n";
  const std::string received_lower = "Received: from c (d [10.0.0.1]) by a.example; Mon, 4 Mar 2024 09:00:00 +0000\r\n";
  const std::string date = "Date: Sun, 3 Mar 2024 08:15:00 +0100\r\n";
  // In the first case 5 March 14:30 wins over the lower Received line of 4 March and the Date of 3
  // March. In the third the Received line has no date and is passed over, so the Date header
  // decides: 08:15 +0100 gives 07:15 UTC.
  for (const Case& c : {Case{received_top + received_lower + date, utc(2024, 3, 5, 14, 30)},
                        Case{date, utc(2024, 3, 3, 7, 15)},
                        Case{"Received: without a date\r\n" + date, utc(2024, 3, 3, 7, 15)},
                        Case{"", std::nullopt}}) {
    SCOPED_TRACE(c.headers);
    const auto before = std::chrono::system_clock::now();
    // The case's headers go in front, which keeps the first Received line the topmost header of
    // the message.
    const StoredImport stored = import(c.headers + simple_headers + "\r\nbody\r\n");
    const auto after = std::chrono::system_clock::now();
    ASSERT_TRUE(stored.date);
    if (c.date) {
      EXPECT_EQ(*stored.date, *c.date);
    } else {
      // One second of slack on both sides lets a date of lower precision pass: a reading at
      // 12:00:05.7 stored as 12:00:05 is still within the range.
      EXPECT_GE(*stored.date, std::chrono::time_point_cast<std::chrono::microseconds>(before) - std::chrono::seconds(1));
      EXPECT_LE(*stored.date, after + std::chrono::seconds(1));
    }
  }
}

TEST_F(MimeImportTest, StoresATemporaryMessageInANewTemporaryThreadOfItsOwn) {
  const StoredImport first = import(simple_headers + "Cc: Carl <carl@example.org>, bob@example.org\r\n"
                                                     "Bcc: dee@example.org\r\nReply-To: list@example.org\r\n\r\nHi there\r\n");
  EXPECT_TRUE(first.is_temp_message);
  EXPECT_EQ(first.thread_temp, 1);
  EXPECT_EQ(first.thread_messages, 1u);
  EXPECT_EQ(first.subject, "Hello");
  // The body of a message with a single part runs to the end of the file, so its last CRLF stays.
  // In a multipart message it would belong to the delimiter.
  EXPECT_EQ(first.text, "Hi there\r\n");
  EXPECT_EQ(first.html, "");
  // The numeric thread id stays 0. A fresh UUID in the text id identifies the thread, and the
  // message carries the same one.
  EXPECT_EQ(first.thread_id, 0u);
  EXPECT_TRUE(nova::data::parse_uuid(first.gmail_thread_id)) << first.gmail_thread_id;
  EXPECT_EQ(first.gmail_message_id, first.gmail_thread_id);
  EXPECT_EQ(first.from, "ann@example.org");
  EXPECT_EQ(first.to, std::vector<std::string>{"bob@example.org"});
  // The header names Carl first; the list is sorted by address. Bob is in To as well and stays in
  // both lists.
  EXPECT_EQ(first.cc, (std::vector<std::string>{"bob@example.org", "carl@example.org"}));
  EXPECT_EQ(first.bcc, std::vector<std::string>{"dee@example.org"});
  EXPECT_EQ(first.reply_to, std::vector<std::string>{"list@example.org"});

  // The same file again is another message in another thread.
  const StoredImport second = import(simple_headers + "\r\nHi there\r\n");
  EXPECT_NE(second.gmail_thread_id, first.gmail_thread_id);
  EXPECT_EQ(record_counts()[0], 2u);
  EXPECT_EQ(record_counts()[1], 2u);
  EXPECT_TRUE(tree(temp()).empty()) << "the temporary folders go when the import ends";
}

TEST_F(MimeImportTest, WithoutASenderThePlaceholderIsStoredAsTheSender) {
  // The To header holds a group with no members, so it must give neither a recipient nor an error.
  // The missing From is what brings in the placeholder.
  const StoredImport stored = import("To: undisclosed-recipients:;\r\nSubject: x\r\n\r\nbody\r\n");
  EXPECT_EQ(stored.from, VLMRawMessageUtility::placeholder_mail());
  EXPECT_TRUE(stored.to.empty()) << "a group without members names no one";

  // The settings are one shared instance, so the old value must return for later tests in this
  // process. It is put back before the check, and the import above has already read the changed
  // value by then.
  const std::string saved = VLMImportSettings::shared().placeholder_mail;
  VLMImportSettings::shared().placeholder_mail = "nobody@test.invalid";
  const StoredImport other = import("Subject: y\r\n\r\nbody\r\n");
  VLMImportSettings::shared().placeholder_mail = saved;
  EXPECT_EQ(other.from, "nobody@test.invalid");
}

TEST_F(MimeImportTest, GroupsAreFlattenedIntoTheirMailboxes) {
  const StoredImport stored = import(
      "From: a@example.org\r\nTo: Team: x@example.org, \"Y Z\" <y@example.org>;, w@example.org\r\n\r\nbody\r\n");
  // Header order is x, y, w; the stored list is sorted. The group name and the display names leave
  // no trace in it.
  EXPECT_EQ(stored.to, (std::vector<std::string>{"w@example.org", "x@example.org", "y@example.org"}));
}

TEST_F(MimeImportTest, TextIsThePlainPartsJoinedElseTheTextOfTheHtmlPart) {
  const std::string plain1 = "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\ncaf=E9 ";
  const std::string plain2 = "Content-Type: text/plain\r\n\r\nsecond";
  const std::string html = "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Hello <b>web</b></p>";
  const std::string named_text = "Content-Type: text/plain; name=notes.txt\r\nContent-Disposition: attachment; filename=notes.txt\r\n\r\nnot body";

  // The plain parts stand apart, with the HTML part and a named text file between them. The named
  // part must stay out of the text although its type is text/plain.
  const StoredImport both = import(multipart(simple_headers, {plain1, html, named_text, plain2}));
  // The parts are joined without a separator: the space is the last character of the first part.
  // The byte E9 is converted from iso-8859-1 to UTF-8.
  EXPECT_EQ(both.text, "caf\u00e9 second");
  EXPECT_EQ(both.html, "<p>Hello <b>web</b></p>");

  const StoredImport html_only = import(multipart(simple_headers, {html}));
  EXPECT_EQ(html_only.text, "Hello web");
  EXPECT_EQ(html_only.html, "<p>Hello <b>web</b></p>");
}

// The text of an HTML part that the parser refuses (nested deeper than the html_max_nesting
// setting, which would hold it for minutes; markup that gumbo cannot build, which would abort the
// process, so each is imported in a child process) is read from its markup; the HTML is kept.
TEST_F(MimeImportTest, TheTextOfHtmlTheParserRefusesIsReadFromItsMarkup) {
  // Puts a known paragraph before and after the HTML, so that the text can be recognised whatever
  // lies between.
  const auto html_part = [](const std::string& html) {
    return "Content-Type: text/html; charset=utf-8\r\n\r\n<p>Dear Sam,</p>" + html + "<p>Yours, Ann</p>";
  };
  std::string deep;
  // The div elements are never closed, so each one nests a level deeper: 100,000 levels in 500,000
  // bytes of markup.
  for (int i = 0; i < 100'000; ++i) deep += "<div>";
  const StoredImport nested = import(multipart(simple_headers, {html_part(deep)}));
  // The div tags leave nothing behind, and the border between the two paragraphs becomes one line
  // feed.
  EXPECT_EQ(nested.text, "Dear Sam,\nYours, Ann");
  EXPECT_EQ(nested.html, "<p>Dear Sam,</p>" + deep + "<p>Yours, Ann</p>");

  // In this style the child starts the test program anew and runs this test from its beginning up
  // to the death statement, so the deep import above is repeated in each child. The flag holds for
  // this test only, as GoogleTest restores its flags afterwards.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const nova::test::UnbuildableHtml& mail : nova::test::unbuildable_html()) {
    SCOPED_TRACE(mail.name);
    // The statement has to end the child itself with code 0; an abort ends it by a signal and does
    // not match. Only the start of the text is compared, since the markup after the first
    // paragraph differs from mail to mail.
    EXPECT_EXIT(
        {
          const StoredImport imported = import(multipart(simple_headers, {html_part(mail.html)}));
          nova::test::ended_well(imported.text.find("Dear Sam,") == 0, imported.text);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(MimeImportTest, MainCalendarPartIsTheOnlyAttachment) {
  const std::string message = simple_headers +
                              "MIME-Version: 1.0\r\nContent-Type: text/calendar; method=REQUEST\r\n"
                              "Content-Disposition: inline\r\n\r\nBEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
  const StoredImport stored = import(message);
  ASSERT_EQ(stored.attachments.size(), 1u);
  // The part has no file name, so it gets this fixed one. It counts as external although it is
  // marked inline.
  EXPECT_EQ(stored.attachments[0].name, "calendar.vcs");
  EXPECT_EQ(stored.attachments[0].external, 1);
  EXPECT_EQ(stored.attachments[0].is_calendar, 1);
  // The final CRLF is kept because no delimiter follows the main part.
  EXPECT_EQ(stored.attachments[0].bytes, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
}

TEST_F(MimeImportTest, SinglePartWithAFileNameIsExternalEvenWhenMarkedInline) {
  const StoredImport stored = import(simple_headers +
                                     "MIME-Version: 1.0\r\nContent-Type: application/octet-stream\r\n"
                                     "Content-Disposition: inline; filename=data.bin\r\n\r\nDATA");
  ASSERT_EQ(stored.attachments.size(), 1u);
  EXPECT_EQ(stored.attachments[0].name, "data.bin");
  // The file name outweighs the inline disposition: with no other part there is no body that could
  // show it.
  EXPECT_EQ(stored.attachments[0].external, 1);
  EXPECT_EQ(stored.attachments[0].bytes, "DATA");
  EXPECT_EQ(stored.attachments[0].size, 4);
}

TEST_F(MimeImportTest, PartsBecomeInternalOrExternalAttachmentsUnderTheirNames) {
  const std::string b64 = "Content-Transfer-Encoding: base64\r\n";
  const StoredImport stored = import(multipart(
      simple_headers,
      {"Content-Type: text/plain\r\n\r\nbody",
       // an inline picture known by its content id only
       "Content-Type: image/png\r\nContent-ID: <pic@x>\r\nContent-Disposition: inline\r\n" + b64 + "\r\n" + png_2x3,
       // a PDF marked inline without name or id
       "Content-Type: application/pdf\r\nContent-Disposition: inline\r\n\r\n%PDF-1.4",
       // a calendar leaf in the same state
       "Content-Type: text/calendar\r\nContent-Disposition: inline\r\n\r\nBEGIN:VCALENDAR",
       // a sound known by its content id only: shown apart, under that id
       "Content-Type: audio/mpeg\r\nContent-ID: <song@x>\r\nContent-Disposition: inline\r\n\r\nID3",
       "Content-Type: image/png; name=photo.png\r\nContent-Disposition: attachment; filename=photo.png\r\n" + b64 +
           "\r\n" + png_2x3,
       // not an attachment: no name, id or disposition
       "Content-Type: application/octet-stream\r\n\r\nplain leaf"}));
  // Seven parts give five attachments: the text body and the nameless leaf without id or
  // disposition drop out.
  ASSERT_EQ(stored.attachments.size(), 5u);
  struct Expected {
    const char* name;
    const char* content_id;
    std::int16_t external, is_pdf, is_calendar, is_image;
  };
  // Sorted by name in byte order, with capitals before small letters, so photo.png comes before
  // song@x although the sound is earlier in the message. The picture with only a content id is
  // called Unknown, while the sound takes its id as name. The angle brackets of the ids are
  // removed.
  const Expected expected[] = {{"Unknown", "pic@x", 0, 0, 0, 1},   {"Unknown.pdf", "", 1, 1, 0, 0},
                               {"calendar.vcs", "", 1, 0, 1, 0},   {"photo.png", "", 1, 0, 0, 1},
                               {"song@x", "song@x", 1, 0, 0, 0}};
  // Pairs the two lists by index, which relies on the ASSERT above: the table has exactly five
  // rows.
  for (std::size_t i = 0; i < stored.attachments.size(); ++i) {
    const auto& a = stored.attachments[i];
    SCOPED_TRACE(a.name);
    EXPECT_EQ(a.name, expected[i].name);
    EXPECT_EQ(a.content_id, expected[i].content_id);
    EXPECT_EQ(a.external, expected[i].external);
    EXPECT_EQ(a.is_pdf, expected[i].is_pdf);
    EXPECT_EQ(a.is_calendar, expected[i].is_calendar);
    EXPECT_EQ(a.is_image, expected[i].is_image);
    EXPECT_EQ(a.is_temp, 1);
    // The file must lie directly in the folder of its message, not in a folder below it.
    EXPECT_EQ(a.file.parent_path(), stored.message_folder);
    EXPECT_FALSE(a.bytes.empty());
    EXPECT_EQ(a.size, static_cast<std::int64_t>(a.bytes.size()));
  }
  // Entry 0 is the inline picture, so its size in pixels is read even for a part without a file
  // name.
  EXPECT_EQ(stored.attachments[0].image_w, 2);
  EXPECT_EQ(stored.attachments[0].image_h, 3);
}

TEST_F(MimeImportTest, CalendarAlternativeWithoutDispositionIsKept) {
  const std::string message = simple_headers +
                              "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
                              "--b1\r\nContent-Type: text/plain\r\n\r\nYou are invited.\r\n"
                              "--b1\r\nContent-Type: text/html\r\n\r\n<p>You are invited.</p>\r\n"
                              "--b1\r\nContent-Type: text/calendar; charset=utf-8; method=REQUEST\r\n\r\n"
                              "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nEND:VCALENDAR\r\n"
                              "--b1--\r\n";
  const StoredImport stored = import(message);
  EXPECT_EQ(stored.text, "You are invited.");
  EXPECT_EQ(stored.html, "<p>You are invited.</p>");
  // The calendar type is enough here. A nameless application/octet-stream leaf without a
  // disposition is dropped in the test above, but this part must stay, and the other two
  // alternatives become text and HTML only.
  ASSERT_EQ(stored.attachments.size(), 1u);
  EXPECT_EQ(stored.attachments[0].name, "calendar.vcs");
  EXPECT_EQ(stored.attachments[0].external, 1);
  EXPECT_EQ(stored.attachments[0].is_calendar, 1);
  // Ends without a CRLF, unlike the main calendar part, because a delimiter follows.
  EXPECT_EQ(stored.attachments[0].bytes, "BEGIN:VCALENDAR\r\nMETHOD:REQUEST\r\nEND:VCALENDAR");
}

TEST_F(MimeImportTest, BodyPartsMarkedInlineAreNoAttachments) {
  struct Case {
    const char* what;
    std::string message;
    std::string text, html;
    std::vector<std::string> attachments;  // by name
  };
  const std::string plain = "Content-Type: text/plain\r\nContent-Disposition: inline\r\n\r\n";
  const std::string html = "Content-Type: text/html\r\nContent-Disposition: inline\r\n\r\n";
  // Has neither a name nor a content id, and is still expected as an attachment called Unknown.
  const std::string picture = "Content-Type: image/png\r\nContent-Disposition: inline\r\nContent-Transfer-Encoding: base64\r\n\r\n";
  const Case cases[] = {
      {"plain and HTML alternatives", multipart(simple_headers, {plain + "Hello", html + "<p>Hello</p>"}), "Hello",
       "<p>Hello</p>", {}},
      // Apple Mail's shape: the text around an inline picture comes in parts of its own.
      {"text before and after a picture", multipart(simple_headers, {plain + "Before ", picture + png_2x3, plain + "after"}),
       "Before after", "", {"Unknown"}},
      // Only the first HTML part is the body: a second one is kept beside it.
      {"two HTML parts", multipart(simple_headers, {html + "<p>one</p>", html + "<p>two</p>"}), "one", "<p>one</p>",
       {"Unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const StoredImport stored = import(c.message);
    EXPECT_EQ(stored.text, c.text);
    EXPECT_EQ(stored.html, c.html);
    std::vector<std::string> names;
    for (const auto& a : stored.attachments) names.push_back(a.name);
    // Comparing whole lists checks the number of attachments too, and a failure prints all the
    // names.
    EXPECT_EQ(names, c.attachments);
  }
}

TEST_F(MimeImportTest, TypeWithoutSubtypeIsAnAttachmentUnderItsName) {
  // The type has no slash and the part no disposition, so the name parameter alone has to make it
  // an attachment.
  const StoredImport stored = import(multipart(
      simple_headers, {"Content-Type: text/plain\r\n\r\nThe log.",
                       "Content-Type: application-x-gzip; name=\"nightly.log.gz\"\r\nContent-Transfer-Encoding: base64\r\n\r\n"
                       "H4sIAAAAAAACA/NOLSixUsjPS1XIyQQS+WkKJRmpCnmZ6RklOZUKOfnpelwAj1XR2iMAAAA="}));
  EXPECT_EQ(stored.text, "The log.");
  ASSERT_EQ(stored.attachments.size(), 1u);
  EXPECT_EQ(stored.attachments[0].name, "nightly.log.gz");
  EXPECT_EQ(stored.attachments[0].external, 1);
  // The size is that of the decoded bytes: 72 base64 characters with one pad give 72 / 4 * 3 - 1 =
  // 53.
  EXPECT_EQ(stored.attachments[0].size, 53);
  // The gzip signature shows that the base64 was decoded and the data left compressed.
  EXPECT_EQ(stored.attachments[0].bytes.substr(0, 2), "\x1f\x8b");
}

TEST_F(MimeImportTest, ExternalBodyIsNeitherFileNorBody) {
  // The lines after the first blank line are headers describing the remote file, not content. They
  // must not be stored as the bytes of report.pdf nor show up as text.
  const std::string external =
      "Content-Type: message/external-body; access-type=URL; URL=\"http://127.0.0.1:8719/report.pdf\"\r\n"
      "Content-Disposition: attachment; filename=\"report.pdf\"\r\n\r\n"
      "Content-Type: application/pdf; name=\"report.pdf\"\r\nContent-ID: <report@example.org>\r\n\r\n";
  // Tries the external part beside a text body and as the whole message.
  for (const std::string& message : {multipart(simple_headers, {"Content-Type: text/plain\r\n\r\nOn the server.", external}),
                                     simple_headers + "MIME-Version: 1.0\r\n" + external}) {
    SCOPED_TRACE(message);
    const StoredImport stored = import(message);
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(stored.attachments.empty()) << stored.attachments.front().name << ": " << stored.attachments.front().bytes;
    EXPECT_EQ(stored.text.find("application/pdf"), std::string::npos) << stored.text;
  }
}

TEST_F(MimeImportTest, AttachedMessagesGiveTheirOwnAttachments) {
  // The inner message uses the boundary b1 like the outer one, since multipart writes no other.
  // The expected text depends on the inner delimiters being matched to the inner multipart: read
  // as outer ones, "inner body" would be joined to "outer".
  const std::string inner = multipart("From: c@example.org\r\nSubject: inner\r\n",
                                      {"Content-Type: text/plain\r\n\r\ninner body",
                                       "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=inner.txt\r\n\r\nIN"});
  const StoredImport stored = import(multipart(simple_headers, {"Content-Type: text/plain\r\n\r\nouter",
                                                                "Content-Type: message/rfc822\r\n\r\n" + inner}));
  // The attached message gives no attachment of its own, only the file inside it.
  ASSERT_EQ(stored.attachments.size(), 1u);
  EXPECT_EQ(stored.attachments[0].name, "inner.txt");
  EXPECT_EQ(stored.attachments[0].bytes, "IN");
  EXPECT_EQ(stored.text, "outer");
}

TEST_F(MimeImportTest, SameNamesKeepTheirOwnBytes) {
  const StoredImport stored = import(multipart(
      simple_headers, {"Content-Type: image/png\r\nContent-Disposition: attachment; filename=image001.png\r\n\r\nfirst",
                       "Content-Type: image/png\r\nContent-Disposition: attachment; filename=image001.png\r\n\r\nsecond"}));
  ASSERT_EQ(stored.attachments.size(), 2u);
  EXPECT_EQ(stored.attachments[0].name, "image001.png");
  EXPECT_EQ(stored.attachments[0].bytes, "first");
  // The number goes before the extension, which keeps the type of the file visible. Name and bytes
  // are checked in pairs, so one file overwriting the other, or a swap, would fail.
  EXPECT_EQ(stored.attachments[1].name, "image001_1.png");
  EXPECT_EQ(stored.attachments[1].bytes, "second");
}

TEST_F(MimeImportTest, NamesFromTheFileStayInsideTheirFolders) {
  // Two ways out of a folder: "../../x" climbs from the folder it is joined to, while "/etc/y" is
  // absolute, and joining an absolute path with std::filesystem drops the folder in front of it.
  const StoredImport stored = import(multipart(
      simple_headers, {"Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"../../x\"\r\n\r\nX",
                       "Content-Type: text/plain\r\nContent-Disposition: attachment; filename=\"/etc/y\"\r\n\r\nY"}));
  ASSERT_EQ(stored.attachments.size(), 2u);
  for (const auto& a : stored.attachments) {
    SCOPED_TRACE(a.name);
    // The exact name is left open; it only must not contain a slash.
    EXPECT_EQ(a.name.find('/'), std::string::npos);
    EXPECT_EQ(a.file.parent_path(), stored.message_folder);
    EXPECT_FALSE(a.bytes.empty());
  }
  // These are places where x could land if the climbing name were joined as it stands to a folder
  // of the store or of the temporary files.
  EXPECT_FALSE(fs::exists(folder.path() / "x"));
  EXPECT_FALSE(fs::exists(files() / "x"));
  EXPECT_FALSE(fs::exists(stored.message_folder.parent_path() / "x"));
  EXPECT_FALSE(fs::exists(temp().parent_path() / "x"));
}

}  // namespace
