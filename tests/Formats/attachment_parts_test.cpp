// Attachment records from Gmail message parts, their data and their kinds.
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Platform/Google/Base64Url.h"
#include "support/LogCapture.h"
#include "Store/Files/VLMPathUtility.h"
#include "Formats/support/FormatsFixture.h"
#include "support/TestFolders.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;
using nova::data::Transaction;

namespace {

using Header = VLMGmailMessagePart::Header;

// The default id is not empty because a part without one gives no record. Tests that need inline
// bytes set body->data afterwards.
VLMGmailMessagePart make_part(std::string mime_type, std::string filename, std::vector<Header> headers,
                              std::optional<std::string> attachment_id = "ANGjdJ-id",
                              std::optional<std::int64_t> size = 123) {
  VLMGmailMessagePart part;
  part.mime_type = std::move(mime_type);
  part.filename = std::move(filename);
  part.headers = std::move(headers);
  part.body = VLMGmailMessagePart::Body{std::move(attachment_id), size, std::nullopt};
  return part;
}

std::string png_bytes(int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
  // gdk_pixbuf_new leaves the pixels uninitialised, so they are filled before being encoded.
  gdk_pixbuf_fill(pixbuf, 0x11223344);
  gchar* buffer = nullptr;
  gsize size = 0;
  // EXPECT is used because the ASSERT macros return without a value, which a function returning a
  // string does not allow.
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  g_object_unref(pixbuf);
  // The explicit size is needed because PNG data holds zero bytes. The copy is made before g_free
  // releases the buffer.
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

class AttachmentPartsTest : public VLMFormatsFixture {};

TEST_F(AttachmentPartsTest, PartsBecomeRecordsByTheNamingAndExternalRules) {
  // The fields after the part are the expected results. The kind is the number that mime()
  // returns, not a MIME string.
  struct Case {
    const char* what;
    VLMGmailMessagePart part;
    std::string name, content_id;
    std::int16_t kind, is_image, external;
  };
  // The name is the filename without its folders, then the content id without brackets, then a
  // fallback. The fallback does not feed the kind: "calendar.vcs" gets 0 although the extension
  // vcs alone gives 24. External is 0 for a picture with a content id, and for another file only
  // when it has a filename, a content id and an inline disposition in any letter case. The unnamed
  // inline PDF therefore stays external, while b.zip does not.
  const Case cases[] = {
      {"a file with an upper-case extension",
       make_part("application/octet-stream", "Report.PDF", {{"Content-Type", "application/octet-stream"}}),
       "Report.PDF", "", 6, 0, 1},
      {"an inline picture",
       make_part("image/png", "", {{"Content-ID", "<x>"}, {"Content-Disposition", "inline"}}), "x", "x", 21, 1, 0},
      {"a picture with a content id sent as an attachment",
       make_part("image/jpeg", "photo.jpg", {{"Content-Id", "<p1@x>"}, {"Content-Disposition", "attachment"}}),
       "photo.jpg", "p1@x", 14, 1, 0},
      {"an inline PDF with a content id",
       make_part("application/pdf", "", {{"content-id", "<doc>"}, {"Content-Disposition", "inline"}}), "doc", "doc",
       6, 0, 1},
      {"an invitation without name or content id", make_part("text/calendar", "", {}), "calendar.vcs", "", 0, 0, 1},
      {"inline audio", make_part("audio/mpeg", "", {{"Content-ID", "<a>"}, {"Content-Disposition", "inline"}}), "a",
       "a", 0, 0, 1},
      {"nothing to name it by", make_part("application/octet-stream", "", {}), "Unknown Name", "", 0, 0, 1},
      {"a name with folders", make_part("text/plain", "../../etc/notes.txt", {}), "notes.txt", "", 20, 0, 1},
      {"a named file with a content id, not inline",
       make_part("application/zip", "a.zip", {{"Content-ID", "<z>"}, {"Content-Disposition", "attachment"}}), "a.zip",
       "z", 18, 0, 1},
      {"a named file with a content id, inline",
       make_part("application/zip", "b.zip", {{"Content-ID", "<z2>"}, {"Content-Disposition", "INLINE"}}), "b.zip",
       "z2", 18, 0, 0},
  };
  // A failed ASSERT in such a lambda returns from the lambda alone, so the remaining rows are
  // skipped but the code after perform_sync still runs.
  stack->perform_sync([&](Transaction& t) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // A new message per row keeps the names clear of the numbering that equal names within one
      // message receive.
      const VLMMessage message = make_message(t);
      const VLMAttachment attachment = VLMAttachmentUtility::attachment_from_part(message, c.part, t);
      ASSERT_TRUE(attachment);
      EXPECT_EQ(attachment.message(), message);
      EXPECT_EQ(attachment.date(), message.date());
      EXPECT_EQ(attachment.name(), c.name);
      EXPECT_EQ(attachment.contentId(), c.content_id);
      EXPECT_EQ(attachment.mime(), c.kind);
      EXPECT_EQ(attachment.is_image(), c.is_image);
      EXPECT_EQ(attachment.external(), c.external);
      EXPECT_EQ(attachment.gmailAttachmentId(), "ANGjdJ-id");
      EXPECT_EQ(attachment.size(), 123);
      // make_part leaves the data out, so the record exists before its file does.
      EXPECT_EQ(attachment.downloaded(), 0);
      EXPECT_EQ(attachment.uti(), c.part.mime_type);
    }
  });
}

TEST_F(AttachmentPartsTest, HeaderValuesAreLowerCasedAndTheLaterWins) {
  // Header names match in any letter case, so both content types below hit the same field and the
  // second one replaces "text/plain".
  const auto part = make_part("Application/PDF", "R.pdf",
                              {{"Content-Type", "text/plain"},
                               {"CONTENT-TYPE", "Application/PDF; Name=\"R.pdf\""},
                               {"Content-Disposition", "Attachment; FileName=\"R.pdf\""},
                               {"Content-Transfer-Encoding", "BASE64"},
                               {"Content-ID", "<Mixed.Case@Host>"}},
                              "id", std::nullopt);
  stack->perform_sync([&](Transaction& t) {
    const VLMAttachment attachment = VLMAttachmentUtility::attachment_from_part(make_message(t), part, t);
    ASSERT_TRUE(attachment);
    // The whole value is lower-cased, parameters included, so the file name inside it loses its
    // capitals too.
    EXPECT_EQ(attachment.content_type(), "application/pdf; name=\"r.pdf\"");
    EXPECT_EQ(attachment.content_disposition(), "attachment; filename=\"r.pdf\"");
    EXPECT_EQ(attachment.content_transfer_encoding(), "base64");
    // The content id is the exception to the lower-casing: it loses its angle brackets and keeps
    // its letters as sent.
    EXPECT_EQ(attachment.contentId(), "Mixed.Case@Host");
    EXPECT_EQ(attachment.uti(), "application/pdf");
    EXPECT_EQ(attachment.size(), 0) << "no size in the body";
  });
}

TEST_F(AttachmentPartsTest, APartWithoutAttachmentIdGivesNoRecordAndAWarning) {
  // The capture has to exist before the transaction runs, or the warnings checked at the end would
  // be missed.
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    // Inline data does not make up for the missing id: this part has a body with bytes and is
    // still refused.
    auto inline_body = make_part("Text/HTML", "", {}, std::nullopt);
    inline_body.body->data = nova::google::base64url_encode("<p>hi</p>");
    EXPECT_FALSE(VLMAttachmentUtility::attachment_from_part(message, inline_body, t));
    // This one never gets a body at all, so the lookup of the id has to cope with that as well.
    VLMGmailMessagePart container;
    container.mime_type = "multipart/mixed";
    EXPECT_FALSE(VLMAttachmentUtility::attachment_from_part(message, container, t));
    // An empty id counts as no id.
    EXPECT_FALSE(VLMAttachmentUtility::attachment_from_part(message, make_part("image/png", "a.png", {}, ""), t));
    EXPECT_EQ(message.attachments_count(), 0u);
    // The fetch has no filter, so it would also find a half-made record that was never attached to
    // the message.
    EXPECT_TRUE(VLMAttachment::fetch(t, VLMAttachment::request()).empty());
  });
  const std::string text = log.text();
  // The part said "Text/HTML"; the type is logged in lower case.
  EXPECT_NE(text.find("attachment not recognized text/html"), std::string::npos) << text;
  EXPECT_NE(text.find("attachment not recognized multipart/mixed"), std::string::npos) << text;
  EXPECT_NE(text.find("attachment not recognized image/png"), std::string::npos) << text;
}

TEST(AttachmentKindTest, TheFirstMatchingRowGivesTheKind) {
  // Every suffix of the table, in row order, as an extension and as the end of a MIME type.
  const std::pair<std::vector<const char*>, std::int16_t> rows[] = {
      {{"rar", "tar", "gz"}, 3},
      {{"zip"}, 18},
      {{"doc", "docx", "msword"}, 8},
      {{"xls", "xlsx", "excel"}, 9},
      {{"ppt", "pptx"}, 10},
      {{"pages"}, 11},
      {{"numbers"}, 12},
      {{"keynote"}, 13},
      {{"jpg", "jpeg"}, 14},
      {{"psd"}, 15},
      {{"ics"}, 16},
      {{"asc"}, 17},
      {{"csv"}, 19},
      {{"txt"}, 20},
      {{"png"}, 21},
      {{"svg"}, 27},
      {{"xml"}, 22},
      {{"p7s"}, 23},
      {{"pkpass"}, 28},
      {{"vcs"}, 24},
      {{"vcf"}, 31},
      {{"rtf"}, 25},
      {{"eml"}, 26},
      {{"dat"}, 30},
      {{"rfc"}, 29},
      {{"tif", "tiff", "gif", "ico", "bmp", "cur"}, 2},
      {{"mov", "m4v"}, 4},
      {{"mp4", "mp3", "aif", "wav", "aiff"}, 5},
      {{"pdf"}, 6},
  };
  for (const auto& [suffixes, kind] : rows) {
    for (const char* suffix : suffixes) {
      // Each suffix is tried through one argument with the other left empty, so a match can come
      // from that argument alone.
      EXPECT_EQ(VLMAttachmentUtility::file_kind("", suffix), kind) << suffix;
      EXPECT_EQ(VLMAttachmentUtility::file_kind(std::string("application/x-") + suffix, ""), kind) << suffix;
    }
  }
  struct Case {
    const char *mime, *extension;
    std::int16_t kind;
  };
  // The rows are walked in order and each is tested against both arguments, so neither argument
  // has priority. "application/zip" with "pdf" gives 18 because the zip row precedes the pdf row,
  // and swapping the two changes nothing. "text/plain" gives 0 since no suffix ends it, although
  // the extension txt gives 20. Moving a row can therefore change the results for mixed input.
  const Case order[] = {
      {"application/zip", "pdf", 18},       // an earlier row of the MIME type beats the extension's
      {"application/pdf", "zip", 18},       // and an earlier row of the extension beats the MIME type's
      {"image/svg+xml", "", 22},            // only the end counts
      {"application/vnd.ms-excel", "", 9},  // "excel"
      {"application/octet-stream", "", 0},
      {"", "", 0},
      {"text/plain", "", 0},
      {"image/jpeg", "png", 14},
  };
  for (const Case& c : order) EXPECT_EQ(VLMAttachmentUtility::file_kind(c.mime, c.extension), c.kind) << c.mime;
  // The vector comparison fixes the order as well as the contents. The list has neither psd nor
  // svg, though both have a kind of their own.
  EXPECT_EQ(VLMAttachmentUtility::image_types(),
            (std::vector<std::string>{"tif", "tiff", "jpg", "jpeg", "gif", "png", "ico", "bmp", "cur"}));
}

class AttachmentDataTest : public VLMFormatsFixture {
 protected:
  // Builds a record without attachment_from_part, so the name is stored as given and no headers
  // are needed. The message must be set, since writing a file for a record without one fails.
  VLMAttachment record(Transaction& t, const VLMMessage& message, const std::string& name, std::int16_t kind = 0) {
    VLMAttachment attachment = VLMAttachment::create(t);
    attachment.set_message(message);
    attachment.set_name(name);
    attachment.set_mime(kind);
    return attachment;
  }
};

TEST_F(AttachmentDataTest, PaddedAndUnpaddedWebSafeBase64WriteTheSameBytes) {
  // The first three bytes encode to "-_-_", the two characters in which the web-safe alphabet
  // differs from the standard one. The s suffix keeps the bytes after the embedded zero. The
  // length is 14, which is not a multiple of three, so the padded form really ends in "=".
  const std::string bytes = "\xfb\xff\xbf hello \x00\x01?>"s;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    const VLMAttachment padded = record(t, message, "padded.bin");
    const VLMAttachment unpadded = record(t, message, "unpadded.bin");
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(padded, nova::google::base64url_encode(bytes, true)));
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(unpadded, nova::google::base64url_encode(bytes, false)));
    const fs::path path = VLMPathUtility::get_attachment_path(padded);
    EXPECT_EQ(nova::test::read_file(path), bytes);
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(unpadded)), bytes);
    // Only the owner may read or write the file.
    EXPECT_EQ(nova::test::mode_of(path), 0600u);
    // Written in one step: nothing but the two files is left in the message folder.
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(path.parent_path())) left.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before the comparison.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"padded.bin", "unpadded.bin"}));
  });
}

TEST_F(AttachmentDataTest, TextThatDoesNotDecodeWritesNothingAndLogsNothing) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    auto part = make_part("application/octet-stream", "data.bin", {});
    // These are the empty text, characters outside the alphabet, a lone character whose six bits
    // cannot fill a byte, and padding in the middle.
    for (const char* text : {"", "not base64!", "a", "ab=c", "*"}) {
      SCOPED_TRACE(text);
      part.body->data = text;
      const VLMAttachment attachment = VLMAttachmentUtility::attachment_from_part(message, part, t);
      // Bad data does not cost the record: it is still made, with downloaded left at 0 and no file
      // behind it.
      ASSERT_TRUE(attachment);
      EXPECT_EQ(attachment.downloaded(), 0);
      EXPECT_FALSE(fs::exists(VLMPathUtility::get_attachment_path(attachment)));
      EXPECT_FALSE(VLMAttachmentUtility::write_attachment_to_disk(attachment, text));
    }
  });
  // Failed writes are logged under this function name, so its absence shows that undecodable text
  // is turned away quietly.
  EXPECT_EQ(log.text().find("write_attachment_to_disk"), std::string::npos) << log.text();
}

TEST_F(AttachmentDataTest, AFileWrittenInATransactionThatRollsBackGoesWithItAndOneThatWasThereStays) {
  fs::path kept, added, message_folder, other_folder;
  // The id carries the message from one transaction to the next, where it is looked up again; the
  // paths are kept outside for the same reason.
  nova::data::ObjectId message_id;
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    const VLMAttachment attachment = record(t, message, "kept.txt");
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, "a2VwdA"));  // "kept"
    kept = VLMPathUtility::get_attachment_path(attachment);
    message_folder = kept.parent_path();
    message_id = message.object_id();
  });
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message(t.object(message_id));
    // The savepoint catches the exception and returns a value that tests as true, so the outer
    // transaction goes on and can check the disk.
    EXPECT_TRUE(t.savepoint([&] {
      // Written again (the same record's file) and a new one beside it.
      ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(message.attachments().at(0), "a2VwdA"));
      const VLMAttachment attachment = record(t, message, "added.txt");
      ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, "YWRkZWQ"));
      // Taken before the throw, because the record it is derived from is undone with the
      // savepoint.
      added = VLMPathUtility::get_attachment_path(attachment);
      ASSERT_TRUE(fs::exists(added));
      throw std::runtime_error("taken back");
    }));
    // Undoing the block removes the file it created but not the one it wrote over, since that was
    // there before the block began.
    EXPECT_FALSE(fs::exists(added));
    EXPECT_EQ(nova::test::read_file(kept), "kept");
  });
  // Without a savepoint the exception undoes the whole transaction and then leaves perform_sync.
  EXPECT_THROW(stack->perform_sync([&](Transaction& t) {
    const VLMAttachment attachment = record(t, make_message(t), "other.txt");
    ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, "b3RoZXI"));
    other_folder = VLMPathUtility::get_attachment_path(attachment).parent_path();
    throw std::runtime_error("rolled back");
  }),
               std::runtime_error);
  // An empty path does not exist either, so the next check would pass without proving anything if
  // the lambda had stopped before setting the folder.
  ASSERT_FALSE(other_folder.empty());
  EXPECT_FALSE(fs::exists(other_folder));  // the folder made for it went too
  // The folder from the first, committed transaction is untouched by the later rollback.
  EXPECT_TRUE(fs::exists(message_folder));
  EXPECT_EQ(nova::test::read_file(kept), "kept");
}

TEST_F(AttachmentDataTest, AFileThatCannotBeWrittenIsLogged) {
  nova::test::LogCapture log;
  stack->perform_sync([&](Transaction& t) {
    VLMMessage orphan = VLMMessage::create(t);  // no account: no folder
    // "aGk" decodes to "hi", so the refusal comes from the missing account and not from the text.
    EXPECT_FALSE(VLMAttachmentUtility::write_attachment_to_disk(record(t, orphan, "a.txt"), "aGk"));
    // This record has no message at all, which is reported as a different error from a message
    // without an account.
    VLMAttachment loose = VLMAttachment::create(t);
    EXPECT_FALSE(VLMAttachmentUtility::write_attachment_to_disk(loose, "aGk"));
  });
  const std::string text = log.text();
  EXPECT_NE(text.find("write_attachment_to_disk data_error.missing_account"), std::string::npos) << text;
  EXPECT_NE(text.find("write_attachment_to_disk data_error.missing_message"), std::string::npos) << text;
}

TEST_F(AttachmentDataTest, BytesRefineTheRecordsKind) {
  // Width and height differ so that swapping them would be noticed.
  const std::string png = png_bytes(5, 3);
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>";
  // The kind is what the record starts with; mime is what it must hold after the write.
  struct Case {
    std::string name;
    std::int16_t kind;
    std::string bytes;
    std::int16_t is_image, mime, is_pdf, is_calendar;
    int width, height;
  };
  // Kind 0 and image kinds such as 14 let the bytes be decoded, while 20, 27 and 6 do not. The PDF
  // and calendar flags follow the kind or the extension in any letter case: "r.PDF" is flagged
  // with its kind still 0, and "doc" is flagged by its kind 6 although its bytes are a PNG.
  const Case cases[] = {
      {"photo.jpg", 14, png, 1, 21, 0, 0, 5, 3},        // what the bytes are wins over the name
      {"noname", 0, png, 1, 21, 0, 0, 5, 3},
      {"icon.svg", 27, svg, 0, 27, 0, 0, 0, 0},         // no SVG decoder sees mail
      {"notes.txt", 20, png, 0, 20, 0, 0, 0, 0},        // not an image kind: not decoded
      {"cut", 0, "GIF89a\x05", 0, 0, 0, 0, 0, 0},       // a header that ends too early
      {"garbage", 0, "GIF garbage", 0, 0, 0, 0, 0, 0},
      {"r.PDF", 0, "%PDF-1.4", 0, 0, 1, 0, 0, 0},
      {"doc", 6, png, 0, 6, 1, 0, 0, 0},                // a PDF record is never taken for a picture
      {"invite.ics", 16, "BEGIN:VCALENDAR", 0, 16, 0, 1, 0, 0},
      {"old.VCS", 0, "BEGIN:VCALENDAR", 0, 0, 0, 1, 0, 0},
  };
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      const VLMAttachment attachment = record(t, message, c.name, c.kind);
      // The write also updates the record. The const attachment is a handle onto stored fields, so
      // the reads below see the new values, such as 14 turned into 21 for photo.jpg.
      ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, nova::google::base64url_encode(c.bytes)));
      EXPECT_EQ(attachment.is_image(), c.is_image);
      EXPECT_EQ(attachment.mime(), c.mime);
      EXPECT_EQ(attachment.is_pdf(), c.is_pdf);
      EXPECT_EQ(attachment.is_calendar(), c.is_calendar);
      // The size stays 0 by 0 wherever no picture was decoded.
      EXPECT_EQ(attachment.image_w(), c.width);
      EXPECT_EQ(attachment.image_h(), c.height);
    }
  });
}

TEST_F(AttachmentDataTest, PartsOfOneNameKeepTheirOwnFiles) {
  stack->perform_sync([&](Transaction& t) {
    const VLMMessage message = make_message(t);
    const VLMMessage other = make_message(t);
    std::vector<VLMAttachment> records;
    // The three parts share name and content id and differ only in their bytes, so a mix-up of
    // files would show in the contents read back.
    for (const char* bytes : {"first", "second", "third"}) {
      auto part = make_part("image/png", "image001.png", {{"Content-ID", "<image001.png@01D>"}});
      part.body->data = nova::google::base64url_encode(bytes);
      // The data in the part is written during this call, which is why downloaded is already 1.
      // Each call must also see the records made earlier in the same open transaction to pick a
      // free name.
      records.push_back(VLMAttachmentUtility::attachment_from_part(message, part, t));
      // Stops the lambda before a missing record could be used by the indexed checks below.
      ASSERT_TRUE(records.back());
      EXPECT_EQ(records.back().downloaded(), 1);
    }
    // The first part keeps its name; later ones get a number from 1 upwards, placed before the
    // extension so that the file type survives.
    EXPECT_EQ(records[0].name(), "image001.png");
    EXPECT_EQ(records[1].name(), "image001_1.png");
    EXPECT_EQ(records[2].name(), "image001_2.png");
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(records[0])), "first");
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(records[1])), "second");
    EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(records[2])), "third");
    // Names that reduce to one file name collide too; another message has its own names.
    const auto slashed = VLMAttachmentUtility::attachment_from_part(message, make_part("text/plain", "a\\b.txt", {}), t);
    // The backslash becomes an underscore, so both names reduce to "a_b.txt". Neither part carries
    // data, so the clash is found among the records and not by looking for files on disk.
    const auto underscored = VLMAttachmentUtility::attachment_from_part(message, make_part("text/plain", "a_b.txt", {}), t);
    EXPECT_EQ(underscored.name(), "a_b_1.txt") << slashed.name().value_or("");
    EXPECT_EQ(VLMAttachmentUtility::attachment_from_part(other, make_part("image/png", "image001.png", {}), t).name(),
              "image001.png");
  });
}

}  // namespace
