// The TNEF reader over streams the test writer makes: sender, subject, date, body choice, file
// names and sizes, and which nested items a message gives.
#include "Formats/SystemLog/VLMFormatLog.h"
#include "Formats/Tnef/LibytnefHelper.h"
#include "Formats/Tnef/StandardOutputCapture.h"
#include "Formats/Tnef/TnefItems.h"
#include "Formats/Tnef/TnefWriter.h"

#include <gtest/gtest.h>
#include <glib.h>

#include <cstdlib>

namespace {

using nova::test::TnefProperties;
using nova::test::TnefWriter;

// Every test follows one path: the writer builds a stream, the reader parses it, and the reader's
// answers are compared with what was written. They go from the fields of a message over file items
// and nested items to streams that must fail. Where output or log lines matter, a capture is
// opened before the stream is read, because both come about during parsing. The tests share no
// state but this constant text.
const std::string hello_rtf = "{\\rtf1\\ansi\\ansicpg1252\\pard hello\\par world}";

TEST(TnefReaderMessage, ReadsSenderSubjectAndLocalDate) {
  TnefProperties props;
  props.wide(0x0C1F, "ann@example.org");
  // The subject goes in as the single byte E9 and has to come out as the two UTF-8 bytes of "é".
  const auto reader = LibytnefHelper::initWithData(
      TnefWriter().messageClass("IPM.Note").subject("Caf\xE9 plan").dateSent(2024, 3, 5, 14, 30, 0).properties(props).bytes());
  ASSERT_EQ(reader->parseResult(), 0);
  EXPECT_EQ(reader->from(), "ann@example.org");
  EXPECT_EQ(reader->subject(), "Caf\u00e9 plan");
  ASSERT_TRUE(reader->date());
  // The stream holds calendar fields without a zone. Building the expected time as local time too
  // makes the test hold in whatever zone it runs.
  GDateTime* local = g_date_time_new_local(2024, 3, 5, 14, 30, 0);
  EXPECT_EQ(std::chrono::system_clock::to_time_t(*reader->date()), g_date_time_to_unix(local));
  g_date_time_unref(local);
}

// The program's clock holds about 1678 to 2262: a sent date outside it is no date.
TEST(TnefReaderMessage, ASentDateTheClockCannotHoldIsNoDate) {
  // A signed 64-bit count of nanoseconds reaches about 292 years to either side of 1970, which
  // gives 1678 and 2262; two years lie below that range and two above. The parse itself must still
  // succeed, so only the date is lost.
  for (int year : {993, 1600, 2300, 9999}) {
    const auto reader =
        LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").dateSent(year, 1, 1, 0, 0, 0).bytes());
    ASSERT_EQ(reader->parseResult(), 0) << year;
    EXPECT_FALSE(reader->date()) << year;
  }
}

// What is missing is reported as no value, not as an empty string, so a caller can tell the two
// apart.
TEST(TnefReaderMessage, MissingPartsStayEmpty) {
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").bytes());
  ASSERT_EQ(reader->parseResult(), 0);
  EXPECT_FALSE(reader->from());
  EXPECT_FALSE(reader->subject());
  EXPECT_FALSE(reader->date());
  EXPECT_FALSE(reader->body());
  EXPECT_FALSE(reader->bodyHTML());
  EXPECT_FALSE(reader->bodyIsHTML());
}

// Both bodies are in the stream, yet only one is given: with a readable RTF body the HTML is held
// back altogether, and bodyIsHTML follows that choice.
TEST(TnefReaderMessage, RtfBodyWinsOverHtml) {
  TnefProperties props;
  props.add(0x1009, TnefProperties::binary, nova::test::uncompressed_rtf(hello_rtf));
  props.add(0x1013, TnefProperties::binary, "<p>hello</p>");
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").properties(props).bytes());
  EXPECT_EQ(reader->body(), "hello\nworld");
  EXPECT_FALSE(reader->bodyHTML());
  EXPECT_FALSE(reader->bodyIsHTML());
}

TEST(TnefReaderMessage, HtmlBodyIsReadAsLatin1) {
  TnefProperties props;
  // E9 on its own is not valid UTF-8, so passing the bytes through unchanged would fail the
  // comparison below.
  props.add(0x1013, TnefProperties::binary, "<p>caf\xE9</p>");
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").properties(props).bytes());
  EXPECT_TRUE(reader->bodyIsHTML());
  EXPECT_EQ(reader->bodyHTML(), "<p>caf\u00e9</p>");
  EXPECT_FALSE(reader->body());
}

TEST(TnefReaderMessage, UnknownRtfCompressionLeavesBothBodiesEmpty) {
  std::string rtf = nova::test::uncompressed_rtf(hello_rtf);
  // The two 4-byte sizes come first, so the compression mark starts at offset 8. The sizes stay
  // right, and the mark alone makes the body unreadable.
  rtf.replace(8, 4, "ABCD");
  TnefProperties props;
  props.add(0x1009, TnefProperties::binary, rtf);
  props.add(0x1013, TnefProperties::binary, "<p>hello</p>");
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").properties(props).bytes());
  // An RTF body that cannot be unpacked still shuts out the HTML: the choice falls on the RTF
  // being there, not on its being readable.
  EXPECT_FALSE(reader->body());
  EXPECT_FALSE(reader->bodyHTML());
  EXPECT_FALSE(reader->bodyIsHTML());
}

TEST(TnefReaderMessage, NotTnefGivesANegativeResultAndNoItems) {
  // The last input is the signature 0x223E9F78 as stored, low byte first, with its fourth byte
  // missing. The explicit length makes the three bytes plain.
  for (const std::string& bytes : {std::string(), std::string("From: ann\r\n\r\nhello"), std::string("\x78\x9F\x3E", 3)}) {
    const auto reader = LibytnefHelper::initWithData(bytes);
    EXPECT_LT(reader->parseResult(), 0);
    EXPECT_TRUE(reader->fileItems().empty());
    EXPECT_FALSE(reader->subject());
  }
  // A file that cannot be opened is reported through the same negative result, not by an
  // exception.
  EXPECT_LT(LibytnefHelper::initWithFile("/nonexistent/winmail.dat")->parseResult(), 0);
}

// The title is written as the attachment's title attribute and the props as its property block;
// `name` is what the reader has to make of the two.
struct NameCase {
  const char* what;
  std::string title;
  TnefProperties props;
  std::string name;
};

TEST(TnefReaderFiles, NamesFileItems) {
  // Holds 300 characters, more than the limit, so that the cut to 255 shows.
  const std::string long255(300, 'a');
  std::string wide_long;
  // The limit of 255 bytes would split the 128th "é"; 127 whole ones make 254.
  for (int i = 0; i < 200; ++i) wide_long += "\u00e9";  // 2 bytes each: cut at 254
  // The cases set out an order of preference: property 0x3707, then 0x3001, then the title, then a
  // fixed name. Within one property the Unicode form beats the 8-bit one, unless it is empty.
  const NameCase cases[] = {
      {"title only", "REPORT.DOC", TnefProperties(), "REPORT.DOC"},
      {"empty title", "", TnefProperties(), "Untitled Attachment"},
      {"long name over display name and title", "R.DOC",
       TnefProperties().string(0x3707, "Report 2024.doc").string(0x3001, "Display"), "Report 2024.doc"},
      {"display name over title", "R.DOC", TnefProperties().string(0x3001, "Display.doc"), "Display.doc"},
      {"8-bit name as Windows-1252", "", TnefProperties().string(0x3707, "na\xEFve \x80.txt"), "na\u00efve \u20ac.txt"},
      {"Unicode long name wins", "R.DOC",
       TnefProperties().string(0x3707, "Report.doc").wide(0x3707, "R\u00e9sum\u00e9.doc"), "R\u00e9sum\u00e9.doc"},
      {"Unicode display name", "R.DOC", TnefProperties().wide(0x3001, "\u0416.txt"), "\u0416.txt"},
      {"empty Unicode name does not replace", "R.DOC", TnefProperties().wide(0x3707, ""), "R.DOC"},
      {"8-bit name cut at 255 bytes", "", TnefProperties().string(0x3707, long255), std::string(255, 'a')},
      {"Unicode name cut on a character", "", TnefProperties().wide(0x3707, wide_long), wide_long.substr(0, 254)},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto reader =
        LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").file(c.title, "data", c.props).bytes());
    ASSERT_EQ(reader->fileItems().size(), 1u);
    EXPECT_EQ(reader->fileItems()[0]->fileName(), c.name);
  }
}

TEST(TnefReaderFiles, SizesAndData) {
  struct SizeCase {
    std::size_t bytes;
    const char* text;
  };
  // The unit changes at 1023 of the smaller one, not at 1024: 1022 stays in bytes, while 1023 /
  // 1024 = 0.999 is shown as 1.0 KB. The same step gives 1.0 MB at 1023 * 1024 = 1047552. Halves
  // check the decimal: 1536 / 1024 = 1.5.
  const SizeCase cases[] = {{1, "1 bytes"}, {1022, "1022 bytes"}, {1023, "1.0 KB"}, {1536, "1.5 KB"},
                            {1047552, "1.0 MB"}, {5 * 1048576 / 2, "2.5 MB"}};
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string data(c.bytes, 'x');
    const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").file("f.bin", data).bytes());
    ASSERT_EQ(reader->fileItems().size(), 1u);
    const LibytnefItem& item = *reader->fileItems()[0];
    EXPECT_EQ(item.fileSizeAsString(), c.text);
    EXPECT_EQ(item.fileSize(), c.bytes);
    EXPECT_EQ(item.fileData(), data);
  }
  EXPECT_EQ(LibytnefItem::sizeText(0), "0 bytes");
  // Called directly, as a stream of nearly a gigabyte would be needed to get this size from an
  // item.
  EXPECT_EQ(LibytnefItem::sizeText(1023ULL * 1024 * 1024), "1.0 GB");
}

// Other readers skip an attribute of no bytes, where libytnef ends its parse; an empty file's
// data is one.
TEST(TnefReaderFiles, AttributesOfNoBytesAreSkipped) {
  // A subject of nullopt means that the reader must give none; `files` lists the file items in
  // stream order.
  struct Case {
    const char* what;
    std::string stream;
    std::vector<std::pair<std::string, std::string>> files;  // name and data
    std::optional<std::string> subject;
  };
  const std::string good = TnefWriter().messageClass("IPM.Note").subject("S").bytes();
  // The first 6 bytes are the 4-byte signature and the 2-byte key, so the cut falls right before
  // the first attribute. The 11 bytes put in there are a complete one: level 1, id 4, length 4 and
  // checksum 2, with no data between the last two. Their length is given because the literal holds
  // NUL bytes.
  std::string empty_subject_first = good.substr(0, 6);
  empty_subject_first += std::string("\x01\x04\x80\x01\x00\x00\x00\x00\x00\x00\x00", 11);
  empty_subject_first += good.substr(6);
  // In the third case the empty data does not count as the file's data, so a second data attribute
  // may still supply it. With "b" as the first data the same addition is an error, as the broken
  // streams further down show. In the fourth case there is no attachment yet that the empty data
  // could belong to.
  const Case cases[] = {
      {"an empty file between two others",
       TnefWriter()
           .messageClass("IPM.Note")
           .subject("S")
           .file("first.txt", "hello")
           .file("empty.txt", "")
           .file("last.txt", "world!")
           .bytes(),
       {{"first.txt", "hello"}, {"empty.txt", ""}, {"last.txt", "world!"}}, "S"},
      {"an empty subject before the rest", empty_subject_first, {}, "S"},
      {"empty data before the data of a file",
       TnefWriter().messageClass("IPM.Note").file("a.txt", "").attribute(2, TnefWriter::attachDataAttribute, "A").bytes(),
       {{"a.txt", "A"}}, std::nullopt},
      {"empty data before any attachment",
       TnefWriter().messageClass("IPM.Note").attribute(2, TnefWriter::attachDataAttribute, "").file("a.txt", "A").bytes(),
       {{"a.txt", "A"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nova::test::StandardOutputCapture output;
    const auto reader = LibytnefHelper::initWithData(c.stream);
    // Stopped before the assertions that may leave the loop, so that their messages reach the real
    // output.
    EXPECT_EQ(output.stop(), "");
    ASSERT_EQ(reader->parseResult(), 0);
    EXPECT_EQ(reader->subject(), c.subject);
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& item : reader->fileItems())
      if (dynamic_cast<const LibytnefFileItem*>(item.get())) files.emplace_back(item->fileName(), item->fileData());
    EXPECT_EQ(files, c.files);
  }
  // Relies on the first case staying the one with the empty file in the middle: index 1 is
  // empty.txt.
  const auto reader = LibytnefHelper::initWithData(cases[0].stream);
  const LibytnefItem& empty = *reader->fileItems().at(1);
  EXPECT_EQ(empty.fileSize(), 0u);
  EXPECT_EQ(empty.fileSizeAsString(), "0 bytes");
}

TEST(TnefReaderItems, NoteGivesItsFilesAndOneLine) {
  VLMFormatLogCapture log;
  const auto reader = LibytnefHelper::initWithData(
      TnefWriter().messageClass("IPM.Note").file("a.txt", "a").file("b.txt", "b").bytes());
  EXPECT_EQ(nova::test::item_names(*reader), (std::vector<std::string>{"a.txt", "b.txt"}));
  // A plain note makes no item of itself, only its files, and leaves its class in the log.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"messageClass = IPM.Note"});
}

TEST(TnefReaderItems, MeetingRequestGivesFilesThenItsAppointment) {
  VLMFormatLogCapture log;
  const auto reader = LibytnefHelper::initWithData(
      TnefWriter().messageClass("IPM.Microsoft Schedule.MtgReq").subject("Planning").file("agenda.txt", "1.").bytes());
  // The message's own item comes after its files, whatever their order in the stream, and takes
  // its name from the subject.
  EXPECT_EQ(nova::test::item_names(*reader), (std::vector<std::string>{"agenda.txt", "Planning.ics"}));
  EXPECT_EQ(reader->fileItems()[1]->fileData().rfind("BEGIN:VCALENDAR\nMETHOD:REQUEST\n", 0), 0u);
  // A class that the reader turns into an item here leaves no log line, unlike the note above.
  EXPECT_TRUE(log.lines().empty());
}

TEST(TnefReaderItems, EmbeddedContactGivesAContactItemAndOneLine) {
  VLMFormatLogCapture log;
  TnefProperties contact;
  contact.string(0x3001, "Ann Example");
  const TnefWriter embedded = TnefWriter().messageClass("IPM.Contact").subject("Ann Example").properties(contact);
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Note").embedded(embedded).bytes());
  EXPECT_EQ(nova::test::item_names(*reader), std::vector<std::string>{"Ann Example.vcf"});
  // The inner message is read while the outer one is being taken apart, so its line comes first.
  // The contact is logged although it also gives an item.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"messageClass = IPM.Contact", "messageClass = IPM.Note"}));
  EXPECT_EQ(log.count("messageClass = IPM.Contact"), 1u);
  EXPECT_NE(reader->fileItems()[0]->fileData().find("\nFN:Ann Example\n"), std::string::npos);
}

TEST(TnefReaderItems, EmbeddedTaskAndAppointment) {
  VLMFormatLogCapture log;
  const auto reader = LibytnefHelper::initWithData(TnefWriter()
                                                       .messageClass("IPM.Note")
                                                       .embedded(TnefWriter().messageClass("IPM.Task").subject("Do it"))
                                                       .embedded(TnefWriter().messageClass("IPM.Appointment"))
                                                       .embedded(TnefWriter().messageClass("IPM.Note"))
                                                       .bytes());
  // Three messages are embedded and two items come out: the note inside the note gives none. The
  // appointment has no subject and falls back to "Untitled".
  EXPECT_EQ(nova::test::item_names(*reader), (std::vector<std::string>{"Do it.ics", "Untitled.ics"}));
  // The appointment is the one without a line; the second is the embedded note and the last the
  // outer message.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"messageClass = IPM.Task", "messageClass = IPM.Note",
                                                   "messageClass = IPM.Note"}));
  EXPECT_NE(reader->fileItems()[0]->fileData().find("BEGIN:VTODO"), std::string::npos);
}

TEST(TnefReaderItems, MessageItselfAsItem) {
  struct ClassCase {
    const char* messageClass;
    const char* name;
  };
  // With neither files nor subject, the one item must come from the class of the message itself,
  // which also decides between .vcf and .ics.
  for (const ClassCase& c : {ClassCase{"IPM.Contact", "Untitled.vcf"}, ClassCase{"IPM.Task", "Untitled.ics"},
                             ClassCase{"IPM.Appointment", "Untitled.ics"}}) {
    SCOPED_TRACE(c.messageClass);
    const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass(c.messageClass).bytes());
    EXPECT_EQ(nova::test::item_names(*reader), std::vector<std::string>{c.name});
  }
}

TEST(TnefReaderItems, ClassAmongThePropertiesWhenTheAttributeIsMissing) {
  TnefProperties props;
  // No class attribute is written in this stream, so the item can only come from this property.
  props.string(0x001A, "IPM.Appointment");
  const auto reader = LibytnefHelper::initWithData(TnefWriter().subject("Review").properties(props).bytes());
  EXPECT_EQ(nova::test::item_names(*reader), std::vector<std::string>{"Review.ics"});
}

TEST(TnefReaderItems, NestedItemSizes) {
  const auto reader = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Contact").bytes());
  ASSERT_EQ(reader->fileItems().size(), 1u);
  const LibytnefItem& item = *reader->fileItems()[0];
  EXPECT_EQ(item.fileData(), "BEGIN:VCARD\nVERSION:2.1\nEND:VCARD\n");
  // The three lines with their breaks are 12 + 12 + 10 = 34 characters, all ASCII, so units and
  // bytes agree here.
  EXPECT_EQ(item.fileSize(), 34u);
  EXPECT_EQ(item.fileSizeAsString(), "34 bytes");

  // In UTF-16 units, not UTF-8 bytes.
  TnefProperties props;
  props.add(0x3001, TnefProperties::string8, std::string("\xE9") + '\0');
  const auto accented = LibytnefHelper::initWithData(TnefWriter().messageClass("IPM.Contact").properties(props).bytes());
  // "FN:é\n" is 5 units but 6 bytes, so the whole is 46 by this count and 47 in UTF-8.
  EXPECT_EQ(accented->fileItems()[0]->fileSize(), 34u + 5 + 7);  // "FN:é\n" and "N:;;;;\n"
}

TEST(TnefReaderOutput, NothingReachesStandardOutput) {
  // Above debug level 0 libytnef writes its trace to standard output.
  nova::test::StandardOutputCapture output;
  TnefProperties props;
  props.add(0x1009, TnefProperties::binary, nova::test::uncompressed_rtf(hello_rtf));
  // One stream takes the reader through the RTF body, a file and the making of a calendar; the two
  // items expected below are that file and the appointment.
  const auto reader = LibytnefHelper::initWithData(
      TnefWriter().messageClass("IPM.Microsoft Schedule.MtgReq").subject("S").properties(props).file("a", "b").bytes());
  EXPECT_EQ(reader->fileItems().size(), 2u);
  EXPECT_EQ(output.stop(), "");
}

// A stream with one attribute of the given id and bytes, its checksum right.
std::string with_attribute(std::uint32_t id, const std::string& data) {
  // The writer computes the checksum over the given bytes, so the parse gets past it and has to
  // fail on the content.
  return TnefWriter().messageClass("IPM.Note").attribute(1, id, data).bytes();
}

// The count is passed apart from the properties, so that a block can claim more or fewer than it
// holds.
std::string block(std::uint32_t count, const std::string& properties) {
  std::string out;
  nova::test::put32(out, count);
  return out + properties;
}

std::string tag(std::uint32_t id, std::uint32_t type) {
  std::string out;
  // Type in the low half, id in the high half: 0x3001 with 0x0003 gives 0x30010003, stored as 03
  // 00 01 30.
  nova::test::put32(out, (id << 16) | type);
  return out;
}

struct BrokenCase {
  const char* what;
  std::string stream;
};

TEST(TnefReaderOutput, AttachmentPartsBeforeAnyAttachmentAreFreed) {
  // libytnef keeps them in its leading placeholder record, which its free function leaves out;
  // AddressSanitizer's leak check sees what stays.
  const auto reader = LibytnefHelper::initWithData(
      TnefWriter().messageClass("IPM.Note").attribute(2, 0x00018010, "t.txt").attribute(2, 0x00068011, "icon").bytes());
  // Stray title and icon are no parse error; without a rendering record before them they just make
  // no attachment.
  EXPECT_EQ(reader->parseResult(), 0);
  EXPECT_TRUE(reader->fileItems().empty());
}

TEST(TnefReaderOutput, BrokenStreamsFailQuietly) {
  std::string good = TnefWriter().messageClass("IPM.Note").subject("S").bytes();
  std::string bad_checksum = good;
  // Changes the high byte of the last checksum: "S" and its NUL add up to 0x0053, which now reads
  // 0x0153.
  bad_checksum.back() ^= 1;
  const std::string long_text(600000, 'x');
  // Several cases sit just past a limit. A subject of 100 characters is 101 bytes with its NUL,
  // and 600000 bytes exceed 512 * 1024 = 524288. Taking 4 bytes off the good stream removes the
  // last checksum and the 2 bytes of data before it. A type of 4 bytes followed by 8 leaves 4
  // over, and the block with a count of 2 holds a single property.
  const BrokenCase cases[] = {
      {"bad checksum", bad_checksum},
      {"attribute cut short", good.substr(0, good.size() - 4)},
      {"key missing", good.substr(0, 5)},
      {"property block of no properties", with_attribute(0x00069003, block(0, ""))},
      {"property block cut short", with_attribute(0x00069003, block(2, tag(0x3001, 0x0003) + "abcd"))},
      {"property block with bytes left", with_attribute(0x00069003, block(1, tag(0x3001, 0x0003) + "abcdefgh"))},
      {"unknown property type", with_attribute(0x00069003, block(1, tag(0x3001, 0x0099) + "abcd"))},
      {"property of no values", with_attribute(0x00069003, block(1, tag(0x3001, 0x101E) + std::string(4, '\0')))},
      {"value over 512 KiB", with_attribute(0x00069005, TnefProperties().string(0x3001, long_text).bytes())},
      {"property name over 100 bytes",
       with_attribute(0x00069003, block(1, tag(0x8000, 0x0003) + std::string(16, 'g') + std::string("\x01\0\0\0\x80\0\0\0", 8) +
                                              std::string(128, 'n') + "abcd"))},
      {"date of 6 bytes", with_attribute(0x00038005, std::string(6, '\x01'))},
      {"version of 2 bytes", with_attribute(0x00089006, "\x01\x02")},
      {"recipient table of 2 bytes", with_attribute(0x00069004, "\x01\x02")},
      {"sent-for name past its end", with_attribute(0x00060001, std::string("\x09\0abc", 5))},
      {"title over 100 bytes", TnefWriter().file(std::string(101, 't'), "data").bytes()},
      {"subject over 100 bytes", TnefWriter().subject(std::string(100, 's')).bytes()},
      {"second body", TnefWriter().body("a").body("b").bytes()},
      {"second data of one attachment", TnefWriter().file("a", "b").attribute(2, 0x0006800F, "c").bytes()},
      {"empty subject property", with_attribute(0x00069003, TnefProperties().add(0x0037, TnefProperties::binary, "").bytes())},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.what);
    nova::test::StandardOutputCapture output;
    const auto reader = LibytnefHelper::initWithData(c.stream);
    EXPECT_LT(reader->parseResult(), 0);
    // Whatever was read before the fault must not show: a failed parse gives no items, even where
    // a whole file came first.
    EXPECT_TRUE(reader->fileItems().empty());
    EXPECT_EQ(output.stop(), "");
  }
}

}  // namespace
