// TNEF files imported as temporary local messages: bodies, file items as external attachments,
// nested items left out.
#include "Formats/Import/ImportFixture.h"
#include "Formats/Import/StoredImport.h"
#include "Formats/Import/VLMRawMessageUtility.h"
#include "Formats/Tnef/LibytnefHelper.h"
#include "Formats/Tnef/TnefWriter.h"

#include <chrono>

namespace fs = std::filesystem;
using nova::test::StoredImport;
using nova::test::TnefProperties;
using nova::test::TnefWriter;

namespace {

// Each test writes a TNEF stream in memory, runs it through the import operation and compares the
// stored message and attachments with what went in. The fixture's import helper is the one way in,
// so the tests differ only in the stream they build and the fields they look at. Two tests share
// this RTF text; its \par becomes a line break, so both expect "hello\nworld".
const std::string hello_rtf = "{\\rtf1\\ansi\\ansicpg1252\\pard hello\\par world}";

class TnefImportTest : public VLMImportFixture {
 protected:
  StoredImport import(const std::string& stream) { return imported<VLMTnefMessageDataOperation>("winmail.dat", stream); }
};

TEST_F(TnefImportTest, RtfBodyGivesTheTextAndNoHtml) {
  TnefProperties props;
  props.add(0x1009, TnefProperties::binary, nova::test::uncompressed_rtf(hello_rtf));
  props.wide(0x0C1F, "ann@example.org");
  const std::string stream =
      TnefWriter().messageClass("IPM.Note").subject("Report").dateSent(2024, 3, 5, 14, 30, 0).properties(props).bytes();
  const StoredImport stored = import(stream);
  EXPECT_TRUE(stored.is_temp_message);
  EXPECT_EQ(stored.thread_temp, 1);
  EXPECT_EQ(stored.subject, "Report");
  EXPECT_EQ(stored.text, "hello\nworld");
  EXPECT_EQ(stored.html, "");
  EXPECT_EQ(stored.from, "ann@example.org");
  EXPECT_EQ(stored.gmail_message_id, stored.gmail_thread_id);
  ASSERT_TRUE(stored.date);
  // dateSent writes bare calendar fields that are read as local time, so the expected instant
  // depends on the machine's zone. Asking the reader for it keeps the test independent of that.
  EXPECT_EQ(*stored.date, *LibytnefHelper::initWithData(stream)->date());
}

TEST_F(TnefImportTest, HtmlBodyGivesTheHtmlAndAnEmptyText) {
  TnefProperties props;
  props.add(0x1013, TnefProperties::binary, "<p>hello</p>");
  const auto before = std::chrono::system_clock::now();
  const StoredImport stored = import(TnefWriter().messageClass("IPM.Note").properties(props).bytes());
  EXPECT_EQ(stored.html, "<p>hello</p>");
  EXPECT_EQ(stored.text, "");
  // Without subject and date: the empty subject and the time of reading.
  EXPECT_EQ(stored.subject, "");
  EXPECT_EQ(stored.from, VLMRawMessageUtility::placeholder_mail());
  ASSERT_TRUE(stored.date);
  // Only a lower bound is checked, since the reading happens some time after `before` was taken.
  // Cutting to microseconds and going back one second keeps rounding of the stored time from
  // failing the test.
  EXPECT_GE(*stored.date, std::chrono::time_point_cast<std::chrono::microseconds>(before) - std::chrono::seconds(1));
}

TEST_F(TnefImportTest, FileItemsAreExternalAttachmentsAndNestedItemsAreLeftOut) {
  const StoredImport stored = import(TnefWriter()
                                         .messageClass("IPM.Note")
                                         .file("agenda.txt", "1. plans")
                                         .embedded(TnefWriter().messageClass("IPM.Appointment").subject("Meet"))
                                         .file("../evil.doc", "EVIL")
                                         .bytes());
  // Three attachments went in; the embedded appointment is the one missing. A wrong count stops
  // the test here, before the indexes below could run past the end.
  ASSERT_EQ(stored.attachments.size(), 2u);
  // By name: ".._evil.doc" sorts first.
  EXPECT_EQ(stored.attachments[0].name, ".._evil.doc");
  EXPECT_EQ(stored.attachments[0].bytes, "EVIL");
  EXPECT_EQ(stored.attachments[1].name, "agenda.txt");
  EXPECT_EQ(stored.attachments[1].bytes, "1. plans");
  for (const auto& a : stored.attachments) {
    EXPECT_EQ(a.external, 1);
    EXPECT_EQ(a.is_temp, 1);
    EXPECT_EQ(a.file.parent_path(), stored.message_folder);
  }
  // Where the title would land if its "../" were followed: beside the message folder or beside the
  // temporary folder.
  EXPECT_FALSE(fs::exists(stored.message_folder.parent_path() / "evil.doc"));
  EXPECT_FALSE(fs::exists(temp().parent_path() / "evil.doc"));
  EXPECT_TRUE(tree(temp()).empty());
}

TEST_F(TnefImportTest, AnEmptyFileIsAnEmptyAttachmentBesideTheOthers) {
  TnefProperties props;
  props.add(0x1009, TnefProperties::binary, nova::test::uncompressed_rtf(hello_rtf));
  const StoredImport stored = import(TnefWriter()
                                         .messageClass("IPM.Note")
                                         .subject("Three files")
                                         .properties(props)
                                         .file("first.txt", "one")
                                         .file("empty.txt", "")
                                         .file("last.txt", "three")
                                         .bytes());
  EXPECT_EQ(stored.subject, "Three files");
  EXPECT_EQ(stored.text, "hello\nworld");
  // The stream's order is first, empty, last; by name it is empty, first, last. The bytes of
  // last.txt show that the empty data in the middle did not end the import.
  ASSERT_EQ(stored.attachments.size(), 3u);
  EXPECT_EQ(stored.attachments[0].name, "empty.txt");
  EXPECT_EQ(stored.attachments[0].size, 0);
  // No bytes still means a real file on disk, not only a record of size 0.
  EXPECT_TRUE(fs::is_regular_file(stored.attachments[0].file));
  EXPECT_EQ(stored.attachments[0].bytes, "");
  EXPECT_EQ(stored.attachments[1].bytes, "one");
  EXPECT_EQ(stored.attachments[2].bytes, "three");
  for (const auto& a : stored.attachments) EXPECT_EQ(a.external, 1) << a.name;
}

}  // namespace
