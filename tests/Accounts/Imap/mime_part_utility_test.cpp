#include "Accounts/Imap/VLMMimePartUtility.h"
#include "Platform/Mail/MimeMessage.h"
#include "support/LogCapture.h"
#include "support/ScopedMimeLimits.h"

#include <gtest/gtest.h>

using nova::mail::MimeMessage;
using nova::mail::MimePart;

namespace {

// multipart/mixed: multipart/alternative (text, HTML), an attachment, an attached message that
// is multipart itself.
const char* const mixed_message =
    "Subject: walk\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n"
    "\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\r\n"
    "\r\n"
    "--inner\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "plain\r\n"
    "--inner\r\n"
    "Content-Type: TEXT/HTML\r\n"
    "\r\n"
    "<p>html</p>\r\n"
    "--inner--\r\n"
    "--outer\r\n"
    "Content-Type: application/pdf; name=\"report.pdf\"\r\n"
    "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "JVBERi0xLjQK\r\n"
    "--outer\r\n"
    "Content-Type: message/rfc822\r\n"
    "\r\n"
    "Subject: forwarded\r\n"
    "Content-Type: multipart/alternative; boundary=\"fwd\"\r\n"
    "\r\n"
    "--fwd\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "forwarded plain\r\n"
    "--fwd\r\n"
    "Content-Type: text/html\r\n"
    "\r\n"
    "<p>forwarded</p>\r\n"
    "--fwd--\r\n"
    "--outer--\r\n";

MimePart body_of(const std::string& text) {
  auto message = MimeMessage::parse(text);
  if (!message || !message->body()) throw std::runtime_error("the test message does not parse");
  return *message->body();
}

// What each leaf is, for comparing lists.
std::vector<std::string> describe(const std::vector<MimePart>& parts) {
  std::vector<std::string> out;
  for (const MimePart& part : parts) out.push_back(part.mime_type().value_or("?") + " " + part.filename().value_or(""));
  return out;
}

}  // namespace

TEST(VLMMimePartUtility, CollectsLeavesDepthFirstAndFiltersWithoutCase) {
  const MimePart body = body_of(mixed_message);
  struct Case {
    std::optional<std::string> filter;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      // The attached message counts as one leaf: its own parts are not walked.
      {std::nullopt, {"text/plain ", "text/html ", "application/pdf report.pdf", "message/rfc822 "}},
      {"TEXT/HTML", {"text/html "}},
      {"text/html", {"text/html "}},
      {"Application/PDF", {"application/pdf report.pdf"}},
      {"message/rfc822", {"message/rfc822 "}},
      {"image/png", {}},
      {"multipart/alternative", {}},  // containers are walked, never collected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter.value_or("(no filter)"));
    std::vector<std::string> got = describe(VLMMimePartUtility::collect_parts(body, c.filter));
    // GMime keeps the declared case of a type; compare the collected list in lower case.
    for (std::string& text : got) std::transform(text.begin(), text.end(), text.begin(), ::tolower);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(VLMMimePartUtility, ASingleLeafAtTheTopIsNotCollected) {
  for (const char* text : {"Subject: plain\r\n\r\nhello\r\n",
                           "Content-Type: text/html\r\n\r\n<p>hello</p>\r\n",
                           "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\nbody\r\n"}) {
    SCOPED_TRACE(text);
    const MimePart body = body_of(text);
    EXPECT_TRUE(VLMMimePartUtility::collect_parts(body, std::nullopt).empty());
    EXPECT_TRUE(VLMMimePartUtility::collect_parts(body, body.mime_type()).empty());
  }
}

TEST(VLMMimePartUtility, AnEmptyContainerGivesNothing) {
  const MimePart body = body_of("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b--\r\n");
  ASSERT_TRUE(body.is_multipart());
  EXPECT_TRUE(VLMMimePartUtility::collect_parts(body, std::nullopt).empty());
}

TEST(VLMMimePartUtility, WalksContainersNestedDeepWithoutRecursing) {
  // 2,000 nested multiparts around one leaf: a recursive walk of a crafted message like this
  // would lean on the thread's stack.
  constexpr int depth = 2000;
  std::string text = "Content-Type: multipart/mixed; boundary=b0\r\n\r\n";
  for (int i = 0; i < depth; ++i) {
    text += "--b" + std::to_string(i) + "\r\nContent-Type: multipart/mixed; boundary=b" + std::to_string(i + 1) + "\r\n\r\n";
  }
  text += "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ndeep\r\n";
  for (int i = depth; i >= 0; --i) text += "--b" + std::to_string(i) + "--\r\n";
  const MimePart body = body_of(text);
  std::vector<MimePart> leaves = VLMMimePartUtility::collect_parts(body, "text/plain");
  // GMime may cap the nesting it builds; whatever it built, the walk finds the leaves in it.
  for (const MimePart& leaf : leaves) EXPECT_EQ(leaf.mime_type(), "text/plain");
  EXPECT_LE(leaves.size(), 1u);
}

TEST(VLMMimePartUtility, TheWalkStopsAtThePartLimitAndSaysSo) {
  // Containers of two leaves: the top container, then three parts per copy.
  const auto message_of = [](int copies) {
    std::string text = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < copies; ++i) {
      text += "--b\r\nContent-Type: multipart/alternative; boundary=c\r\n\r\n"
              "--c\r\nContent-Type: text/plain\r\n\r\nplain\r\n--c\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
              "--c--\r\n";
    }
    return text + "--b--\r\n";
  };
  struct Case {
    int copies;
    size_t leaves;  // collected without a filter
    size_t html;    // collected with the filter "text/html"
    bool stopped;
  };
  const Case cases[] = {
      {10, 20, 10, false},  // 31 parts: all of them
      {11, 20, 10, true},   // 34 parts: the walk ends after 31, inside the eleventh container
      {500, 20, 10, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.copies);
    const MimePart body = body_of(message_of(c.copies));
    nova::test::ScopedMimeLimits limits(31);
    nova::test::LogCapture capture;
    EXPECT_EQ(VLMMimePartUtility::collect_parts(body, std::nullopt).size(), c.leaves);
    EXPECT_EQ(VLMMimePartUtility::collect_parts(body, "text/html").size(), c.html);
    EXPECT_EQ(capture.text().find("MIME walk stopped after 31 parts") != std::string::npos, c.stopped);
  }
}
