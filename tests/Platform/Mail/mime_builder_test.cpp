/*
 * Builds messages with MimeBuilder and reads the finished bytes back, through MimeMessage::parse
 * or a plain scan for line feeds, so the checks see what a receiver would see. Container shapes
 * are compared as one-line trees and header fields as the parser returns them. File parts are
 * checked on their own, by the type they take from their name or their content.
 */
#include "Platform/Mail/MimeBuilder.h"
#include "Platform/Mail/MimeMessage.h"
#include "support/MimeTree.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

using nova::mail::MimeBuilder;
using nova::mail::MimeFilePart;
using nova::mail::MimeMessage;

namespace {

// The length is spelled out because the literal holds zero bytes: built from the pointer alone,
// the string would stop after the first 8 of its 16 bytes.
const std::string png_bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

MimeFilePart picture(const std::string& content_id) {
  MimeFilePart part("pasted.png", png_bytes);
  part.set_inline(true);
  part.set_content_id(content_id);
  return part;
}

TEST(MimeBuilder, TheBodiesAndPartsGiveTheirContainers) {
  struct Case {
    const char* text;
    const char* html;  // nullptr: no HTML body
    int pictures;
    int files;
    const char* tree;
  };
  // Mixed is outermost, then alternative, with related tight round the HTML. A container appears
  // only when it has something to join: the row with HTML, one picture and one file has no text,
  // so it gets no alternative. A lone file still sits in a multipart/mixed.
  const Case cases[] = {
      {"plain", nullptr, 0, 0, "text/plain"},
      {"", "<p>x</p>", 0, 0, "text/html"},
      {"plain", "<p>x</p>", 0, 0, "multipart/alternative(text/plain,text/html)"},
      {"plain", "<p>x</p>", 2, 0, "multipart/alternative(text/plain,multipart/related(text/html,image/png,image/png))"},
      {"", "<p>x</p>", 1, 1, "multipart/mixed(multipart/related(text/html,image/png),application/pdf)"},
      {"plain", nullptr, 0, 2, "multipart/mixed(text/plain,application/pdf,application/pdf)"},
      {"", nullptr, 0, 1, "multipart/mixed(application/pdf)"},
      {"", nullptr, 0, 0, "text/plain"},
      {"plain", nullptr, 1, 0, "text/plain"},  // pictures belong to an HTML body only
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tree);
    MimeBuilder builder;
    builder.set_text_body(c.text);
    // Not called for a null row, so the builder sees no HTML body at all rather than an empty one.
    if (c.html) builder.set_html_body(c.html);
    std::vector<MimeFilePart> pictures, files;
    for (int i = 0; i < c.pictures; ++i) pictures.push_back(picture("p" + std::to_string(i)));
    for (int i = 0; i < c.files; ++i) files.emplace_back("report.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    builder.set_related_attachments(pictures);
    builder.set_attachments(files);
    const auto message = MimeMessage::parse(builder.data());
    ASSERT_TRUE(message);
    EXPECT_EQ(nova::test::mime_tree(*message), c.tree);
  }
}

TEST(MimeBuilder, LinesEndInCrLfAndTheHeaderHasItsFields) {
  MimeBuilder builder;
  builder.set_from({"Ann", "ann@x.org"});
  builder.set_to({{"", "bob@x.org"}, {"Carol Lee", "carol@x.org"}});
  builder.set_bcc({{"", "dan@x.org"}});
  builder.set_subject("Hello");
  builder.set_message_id("id1@x.org");
  builder.set_in_reply_to({"p1@x.org", "p2@x.org"});
  builder.set_text_body("line one\nline two\n");
  const std::string bytes = builder.data();
  // `at > 0` is tested first, so a line feed at the very start fails the check instead of reading
  // before the string.
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "bare line feed at " << at;

  const auto message = MimeMessage::parse(bytes);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->header("From"), "Ann <ann@x.org>");
  EXPECT_EQ(message->header("To"), "bob@x.org, Carol Lee <carol@x.org>");
  EXPECT_EQ(message->header("Bcc"), "dan@x.org");
  EXPECT_EQ(message->header("Message-ID"), "<id1@x.org>");
  EXPECT_EQ(message->header("In-Reply-To"), "<p1@x.org> <p2@x.org>");
  // Fields that were not set stay absent; In-Reply-To does not fill in References.
  EXPECT_EQ(message->header("References"), std::nullopt);
  EXPECT_EQ(message->header("Cc"), std::nullopt);
  EXPECT_TRUE(message->header("Date")) << "a message without a date is dated when built";
  EXPECT_EQ(message->body()->content(), "line one\r\nline two\r\n");
}

TEST(MimeBuilder, FilePartsAreTypedByNameAndContent) {
  nova::test::ScratchFolder folder;
  const auto file = folder.path() / "scan";
  // The name has no extension, so only the %PDF at the start can give the type.
  nova::test::write_file(file, "%PDF-1.4\n");
  const auto part = MimeFilePart::from_file(file);
  ASSERT_TRUE(part);
  EXPECT_EQ(part->file_name(), "scan");
  EXPECT_EQ(part->mime_type(), "application/pdf");
  // Here the content is empty and the name decides; on the next line neither tells anything and
  // the general binary type is left.
  EXPECT_EQ(MimeFilePart("a.png", "").mime_type(), "image/png");
  EXPECT_EQ(MimeFilePart("noname", std::string("\0\1\2", 3)).mime_type(), "application/octet-stream");

  std::string error;
  EXPECT_FALSE(MimeFilePart::from_file(folder.path() / "missing.png", &error));
  EXPECT_NE(error.find("missing.png"), std::string::npos);
}

}  // namespace
