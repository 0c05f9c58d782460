// Message payloads as Gmail derives them from the RFC 822 bytes.
#include "support/FakeTest.h"
#include "support/TestFolders.h"

using namespace nova::test;
using nlohmann::json;

namespace {

// The tests below pick messages by search, and message_id records a failure unless a query finds
// exactly one message, so a new fixture message that matches one of these queries breaks them.
class PayloadTest : public FakeTest {
 protected:
  json full(const std::string& query) { return ok(gmail + "/messages/" + message_id(query) + "?format=full"); }

  // Matches the name case-sensitively and returns the first hit. A missing header gives an empty
  // string, but the part itself must have a `headers` array, because operator[] on a const json
  // cannot add a missing key.
  static std::string header(const json& part, const std::string& name) {
    for (const auto& h : part["headers"]) {
      if (h["name"] == name) return h["value"];
    }
    return {};
  }
  // Only for parts that carry their text inline; a part that is fetched by attachment id has no
  // `data` to decode.
  static std::string body_text(const json& part) { return *base64url_decode(part["body"]["data"].get<std::string>()); }
};

TEST_F(PayloadTest, AttachmentsGetReturnsThePartsBytes) {
  const std::string id = message_id("subject:quarterly");
  // No format is given here, and the payload is still expected in the answer.
  const json message = ok(gmail + "/messages/" + id);
  const json& pdf = message["payload"]["parts"][1];
  EXPECT_EQ(pdf["partId"], "1");
  EXPECT_EQ(pdf["mimeType"], "application/pdf");
  EXPECT_EQ(pdf["filename"], "report.pdf");
  EXPECT_FALSE(pdf["body"].contains("data")) << "a file part is fetched by its attachment id";
  const std::string expected = read_bytes(fixture("google-fake-mailbox/messages/report.pdf.bin"));
  // The size counts decoded bytes, not base64 characters: 3 bytes take 4 characters in `data` but
  // count as 3.
  EXPECT_EQ(pdf["body"]["size"], expected.size());

  const Reply reply = client().get(
      gmail + "/messages/" + id + "/attachments/" + pdf["body"]["attachmentId"].get<std::string>(), token());
  ASSERT_EQ(reply.status, 200);
  const auto data = base64url_decode(reply.json["data"]);
  // Fatal, because the next line dereferences the decoded value.
  ASSERT_TRUE(data) << "data is web-safe base64";
  EXPECT_EQ(*data, expected);
  EXPECT_EQ(reply.json["size"], expected.size());

  // The exclusions narrow the search to a single message, as message_id requires.
  const std::string other = message_id("subject:lunch -in:sent -in:draft -is:unread");
  EXPECT_EQ(
      client()
          .get(gmail + "/messages/" + other + "/attachments/" + pdf["body"]["attachmentId"].get<std::string>(), token())
          .status,
      404)
      << "an attachment id belongs to its message";
}

TEST_F(PayloadTest, NestedPartsCarryIdsHeadersAndBodies) {
  const json message = full("subject:quarterly");
  const json& payload = message["payload"];
  // The root has an empty id and adds no prefix to its children, so the ids below it start at "0"
  // and "1".
  EXPECT_EQ(payload["partId"], "");
  EXPECT_EQ(payload["mimeType"], "multipart/mixed");
  EXPECT_EQ(header(payload, "Subject"), "Quarterly report");
  EXPECT_EQ(header(payload, "Cc"), "Carol Jones <carol@example.com>");
  EXPECT_NE(header(payload, "Content-Type").find("multipart/mixed"), std::string::npos)
      << "the top part lists every header";
  EXPECT_EQ(payload["body"]["size"], 0);

  const json& related = payload["parts"][0];
  EXPECT_EQ(related["mimeType"], "multipart/related");
  const json& html = related["parts"][0];
  // Part ids are zero-based positions joined by dots: first child of the root, then first child of
  // that part.
  EXPECT_EQ(html["partId"], "0.0");
  EXPECT_EQ(body_text(html), "<p>Please find the quarterly report attached.</p><img src=\"cid:chart@example.net\">");
  const json& image = related["parts"][1];
  EXPECT_EQ(image["partId"], "0.1");
  EXPECT_EQ(header(image, "Content-ID"), "<chart@example.net>");
  EXPECT_TRUE(image["body"].contains("attachmentId")) << "an inline image is fetched too";
  EXPECT_FALSE(image["body"].contains("data"));
}

TEST_F(PayloadTest, TextBodiesAreUtf8AndHeadersDecoded) {
  const json cafe = full("subject:café");
  EXPECT_EQ(header(cafe["payload"], "Subject"), "Café crème");
  EXPECT_EQ(header(cafe["payload"], "From"), "Élodie Martin <elodie@example.com>");
  EXPECT_EQ(body_text(cafe["payload"]), "Un café crème, s'il vous plaît.\n");
  // The snippet drops the final line break that the body keeps, and escapes the apostrophe.
  EXPECT_EQ(cafe["snippet"], "Un café crème, s&#39;il vous plaît.");

  // A Thunderbird message in windows-1252 from a public MIME corpus.
  const json corpus = full("rfc822msgid:1e58c8f2-3a15-96e7-76b7-046cf6e1ce1e@example.com");
  const json& plain = corpus["payload"]["parts"][0]["parts"][0];
  EXPECT_EQ(plain["mimeType"], "text/plain");
  // The two bytes C3 A4 are "ä" in UTF-8. In windows-1252 it is the single byte E4, so a body
  // passed through unconverted would not match.
  EXPECT_NE(body_text(plain).find("Search for h\xC3\xA4h\xC3\xA4"), std::string::npos);
  const json& png = corpus["payload"]["parts"][1];
  EXPECT_EQ(png["filename"], "attach2.png");
  // The size is that of the whole message file, headers and attachments included, not of the
  // decoded text.
  EXPECT_EQ(corpus["sizeEstimate"], read_bytes(fixture("google-fake-mailbox/corpus/019.eml")).size());
}

TEST_F(PayloadTest, SnippetsAreHtmlEscapedPlainText) {
  EXPECT_EQ(full("subject:tricks")["snippet"], "Don&#39;t miss it: 5 &lt; 6 &amp; &quot;quotes&quot; matter.");
  // The thread list has its own snippet, which must be escaped in the same way.
  const json threads = ok(gmail + "/threads?q=" + url_encode("subject:tricks"));
  EXPECT_EQ(threads["threads"][0]["snippet"], "Don&#39;t miss it: 5 &lt; 6 &amp; &quot;quotes&quot; matter.");
  // The value is compared as a string, since 64-bit integers travel as JSON strings.
  EXPECT_EQ(full("subject:tricks")["internalDate"], "1709449200000") << "the Date header in milliseconds";
}

TEST_F(PayloadTest, TheRawFormatGivesTheBytesBack) {
  const json raw = ok(gmail + "/messages/" + message_id("subject:café") + "?format=raw");
  EXPECT_FALSE(raw.contains("payload"));
  // Compares with the file itself, so encoded headers and line endings must come back untouched,
  // unlike in the full format, which decodes them.
  EXPECT_EQ(*base64url_decode(raw["raw"]), read_bytes(fixture("google-fake-mailbox/messages/06-cafe.eml")));
}

// Starts its own process instead of using the fixture class, because it needs a mailbox written on
// the spot.
TEST(PayloadLimits, LargeTextBodiesAreLeftToAttachmentsGet) {
  ScratchFolder seed;
  const std::string big(1200 * 1024, 'a');
  // The empty line after Subject ends the headers; the rest is a body of 1,228,800 letters and a
  // line break.
  write_file(seed / "big.eml", "From: a@example.com\r\nTo: b@example.org\r\nSubject: Big\r\n\r\n" + big + "\r\n");
  write_file(seed / "manifest.json",
             R"({"accounts": [{"email": "b@example.org", "messages": [{"file": "big.eml", "labels": ["INBOX"]}]}]})");
  // Both seed files must be written before this start. Locals are destroyed in reverse order, so
  // the process goes before its folder.
  FakeProcess fake(seed.path());
  GoogleClient client(fake.host(), fake.port());
  const std::string token = client.token_for("b@example.org");
  const json list = client.get(gmail + "/messages", token).json;
  const std::string id = list["messages"][0]["id"];
  const json message = client.get(gmail + "/messages/" + id, token).json;
  const json& body = message["payload"]["body"];
  ASSERT_TRUE(body.contains("attachmentId")) << body.dump();
  const json data =
      client.get(gmail + "/messages/" + id + "/attachments/" + body["attachmentId"].get<std::string>(), token).json;
  // Only the first big.size() bytes are compared, which leaves the line break after the text out
  // of the comparison.
  EXPECT_EQ(base64url_decode(data["data"])->substr(0, big.size()), big);
  // The body is far longer than 200 characters, so this pins the length at which a snippet is cut.
  EXPECT_EQ(message["snippet"].get<std::string>().size(), 200u);
}

}  // namespace
