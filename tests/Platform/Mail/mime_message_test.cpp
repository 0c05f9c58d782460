/*
 * Parses hand-written messages and walks the resulting trees of parts, checking types, names,
 * decoded content and what happens to damaged input. Parts are also read after their message is
 * gone, which body_of relies on. The part limit is set by a ScopedMimeLimits object that has to
 * exist before the parse it governs; count_parts then measures how much of the message was read.
 */
#include "Platform/Mail/MimeMessage.h"
#include "support/ScopedMimeLimits.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

// multipart/mixed: a multipart/alternative (plain, HTML), a base64 attachment and an attached
// message that is itself multipart.
const char* const mixed_message =
    "From: Ann <ann@example.org>\r\n"
    "To: Bob <bob@example.org>\r\n"
    "Subject: =?UTF-8?B?R3LDvMOfZQ==?= again\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n"
    "\r\n"
    "caf=E9 au lait\r\n"
    "--inner\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "\r\n"
    "<p>caf\xC3\xA9</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "Content-ID: <part1@example.org>\r\n"
    "\r\n"
    "JVBERi0xLjQK\r\n"
    "--outer\r\n"
    "Content-Type: message/rfc822\r\n"
    "\r\n"
    "Subject: forwarded\r\n"
    "Content-Type: multipart/mixed; boundary=\"fwd\"\r\n"
    "\r\n"
    "--fwd\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "inner text\r\n"
    "--fwd--\r\n"
    "--outer--\r\n";

// The parts of the tree, `part` itself included (an attached message counts as one).
size_t count_parts(const MimePart& part) {
  // One for the part itself, then its children's totals. For mixed_message that is 1 for the root,
  // 3 for the alternative and its two leaves, 1 for the PDF and 1 for the attached message: 6.
  size_t count = 1;
  for (const MimePart& child : part.sub_parts()) count += count_parts(child);
  return count;
}

// A multipart/mixed message of `count` copies of one part.
std::string message_of(const std::string& part, int count) {
  // The boundary is fixed as `b`, so each `part` must bring its own opening `--b` line and end
  // with a line break; only the closing `--b--` is added here.
  std::string text = "Subject: many\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
  for (int i = 0; i < count; ++i) text += part;
  return text + "--b--\r\n";
}

// The text must parse to a message with a body. EXPECT is used because ASSERT cannot leave a
// function that returns a value. The part is handed out by value while the message ends here.
MimePart body_of(const char* text) {
  auto message = MimeMessage::parse(text);
  EXPECT_TRUE(message);
  auto body = message->body();
  EXPECT_TRUE(body);
  return *body;
}

}  // namespace

TEST(MimeMessage, ReadsTheTreeWithTypesNamesAndDecodedContent) {
  auto message = MimeMessage::parse(mixed_message);
  ASSERT_TRUE(message);
  // The encoded word is decoded and joined to the plain text that follows it.
  EXPECT_EQ(message->subject(), "Grüße again");
  // Field names are matched without regard to case: the message says `To`.
  EXPECT_EQ(message->header("to"), "Bob <bob@example.org>");
  EXPECT_FALSE(message->header("X-Absent"));

  MimePart root = *message->body();
  ASSERT_TRUE(root.is_multipart());
  EXPECT_EQ(root.mime_type(), "multipart/mixed");
  // A container has no content of its own; the text is in its sub parts.
  EXPECT_EQ(root.content(), "");
  std::vector<MimePart> top = root.sub_parts();
  ASSERT_EQ(top.size(), 3u);

  std::vector<MimePart> alternative = top[0].sub_parts();
  ASSERT_EQ(alternative.size(), 2u);
  EXPECT_EQ(alternative[0].mime_type(), "text/plain");
  EXPECT_EQ(alternative[0].charset(), "ISO-8859-1");
  EXPECT_EQ(alternative[0].content(), "caf\xE9 au lait");  // transfer encoding undone, charset kept
  EXPECT_FALSE(alternative[0].is_attachment());
  EXPECT_EQ(alternative[1].mime_type(), "text/html");

  const MimePart& attachment = top[1];
  EXPECT_FALSE(attachment.is_multipart());
  EXPECT_TRUE(attachment.is_attachment());
  EXPECT_EQ(attachment.filename(), "report.pdf");
  // The angle brackets of the Content-ID field are not part of the id.
  EXPECT_EQ(attachment.content_id(), "part1@example.org");
  EXPECT_EQ(attachment.content(), "%PDF-1.4\n");
  EXPECT_TRUE(attachment.sub_parts().empty());

  const MimePart& forwarded = top[2];
  EXPECT_TRUE(forwarded.is_message());
  EXPECT_FALSE(forwarded.is_multipart());
  EXPECT_EQ(forwarded.mime_type(), "message/rfc822");
  // An attached message stays one leaf, although this one holds a multipart: its header and text
  // are found in its content, not as sub parts.
  EXPECT_TRUE(forwarded.sub_parts().empty());
  EXPECT_NE(forwarded.content().find("Subject: forwarded"), std::string::npos);
  EXPECT_NE(forwarded.content().find("inner text"), std::string::npos);
}

TEST(MimeMessage, PartsOutliveTheirMessage) {
  std::vector<MimePart> leaves;
  {
    // The message ends with this block, so the leaves must keep alive whatever their content is
    // read from.
    auto message = MimeMessage::parse(mixed_message);
    ASSERT_TRUE(message);
    leaves = message->body()->sub_parts()[0].sub_parts();
  }
  ASSERT_EQ(leaves.size(), 2u);
  // The line break before a boundary line belongs to the boundary, so the content ends at the
  // closing tag. A body without boundaries, as in the next test, keeps its last line break.
  EXPECT_EQ(leaves[1].content(), "<p>caf\xC3\xA9</p>");
}

TEST(MimeMessage, APartWithoutContentTypeIsPlainText) {
  MimePart body = body_of("Subject: bare\r\n\r\nhello\r\n");
  EXPECT_FALSE(body.is_multipart());
  EXPECT_EQ(body.mime_type(), "text/plain");
  EXPECT_EQ(body.content(), "hello\r\n");
}

TEST(MimeMessage, MalformedInputDoesNotBreakTheParser) {
  // An unterminated multipart, a multipart without a boundary, bytes that are no message.
  const std::vector<std::string> texts = {
      "Content-Type: multipart/mixed; boundary=x\r\n\r\n--x\r\nContent-Type: text/plain\r\n\r\nabc",
      "Content-Type: multipart/mixed\r\n\r\nno boundary",
      std::string("\0\1\2 not a message", 18),
      "",
  };
  for (const std::string& text : texts) {
    auto message = MimeMessage::parse(text);
    // No particular result is asked for: refusing the text is as good as returning a message, with
    // or without a body. The test is that parsing and reading whatever came out finish normally.
    if (!message) continue;
    if (auto body = message->body()) {
      (void)body->content();
      for (const MimePart& part : body->sub_parts()) (void)part.content();
    }
  }
}

TEST(MimeMessage, ParsesAFileAndRefusesAMissingOne) {
  nova::test::ScratchFolder folder;
  nova::test::write_file(folder / "message.eml", mixed_message);
  auto message = MimeMessage::parse_file(folder / "message.eml");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->body()->sub_parts().size(), 3u);
  EXPECT_FALSE(MimeMessage::parse_file(folder / "missing.eml"));
}

TEST(MimeMessage, ReadingStopsSoonAfterThePartLimitWhateverKindOfPartsFillTheMessage) {
  nova::test::ScopedMimeLimits limits(50);
  struct Case {
    const char* what;
    std::string part;
  };
  // Each row repeats a single kind of part, so a limit that overlooked that kind would let the
  // whole message through. Read in full, the containers of one leaf would make 1 + 5000 * 2 =
  // 10001 parts.
  const Case cases[] = {
      {"leaves without headers", "--b\r\n\r\nx\r\n"},
      {"typed leaves", "--b\r\nContent-Type: text/plain\r\n\r\nx\r\n"},
      {"empty containers", "--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n"},
      {"containers of one leaf", "--b\r\nContent-Type: multipart/mixed; boundary=c\r\n\r\n--c\r\n\r\nx\r\n--c--\r\n"},
      {"empty attached messages", "--b\r\nContent-Type: message/rfc822\r\n\r\n"},
      {"containers declared in lower case over two lines", "--b\r\ncontent-type:\r\n Multipart/Alternative; boundary=c\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto message = MimeMessage::parse(message_of(c.part, 5000));
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->part_limit_reached());
    // The limit, and what the parser had read ahead of it (a few kilobytes): far from the 5,000
    // copies the message holds.
    const size_t parts = count_parts(*message->body());
    // The lower bound shows that the parts read before the stop are kept rather than thrown away
    // with the rest.
    EXPECT_GT(parts, 50u);
    EXPECT_LT(parts, 1000u);
  }
}

TEST(MimeMessage, AMessageOfAsManyPartsAsTheLimitIsReadWhole) {
  // 1 + 16 * 3 = 49 parts: the top container, and containers of a typed leaf and an attached message.
  const std::string text = message_of(
      "--b\r\nContent-Type: multipart/alternative; boundary=c\r\n\r\n"
      "--c\r\nContent-Type: text/plain\r\n\r\nlast\r\n"
      "--c\r\nContent-Type: message/rfc822\r\n\r\n--c--\r\n",
      16);
  {
    // Exactly at the limit: 49 parts with 49 allowed must not raise the flag.
    nova::test::ScopedMimeLimits limits(49);
    auto message = MimeMessage::parse(text);
    ASSERT_TRUE(message);
    EXPECT_FALSE(message->part_limit_reached());
    EXPECT_EQ(count_parts(*message->body()), 49u);
    // Goes down the last of the 16 containers to its typed leaf, to show that the end of the
    // message was read too.
    EXPECT_EQ(message->body()->sub_parts().back().sub_parts().front().content(), "last");
  }
  // Made after the block above has closed, so the two limits do not overlap. One fewer than the 49
  // parts is enough to raise the flag.
  nova::test::ScopedMimeLimits limits(48);
  EXPECT_TRUE(MimeMessage::parse(text)->part_limit_reached());
}
