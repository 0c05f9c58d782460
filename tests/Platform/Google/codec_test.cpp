/*
 * Checks the parts of the Google client that turn text into values and back, and its retry rules,
 * without any network. Batch encoding and decoding meet at the content ID: a request part carries
 * item-1, its answer carries response-item-1, and decoding files the answer under item-1 again.
 * GoogleError links the rest, since decoding stores one for a failed part and RetryPolicy decides
 * from one whether to try again.
 */
#include "Platform/Google/Base64Url.h"
#include "Platform/Google/BatchCodec.h"
#include "Platform/Google/RetryPolicy.h"
#include "Platform/Net/UrlEncoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace nova::google;
using ::testing::HasSubstr;

TEST(Base64Url, RoundTripsEveryLengthAndAcceptsPaddingAndBothAlphabets) {
  std::string bytes;
  // Multiplying by an odd number modulo 256 repeats no value within 256 steps, so the slices
  // below, at most 133 bytes long, hold no byte twice and reach well beyond ASCII.
  for (int i = 0; i < 300; ++i) bytes += static_cast<char>((i * 37) & 0xFF);
  for (size_t n = 0; n < 20; ++n) {
    // Lengths grow by 7, so they pass through all remainders modulo 3: 0, 7 and 14 bytes leave 0,
    // 1 and 2 bytes for the last group, which are the cases where padding differs.
    std::string slice = bytes.substr(0, n * 7);
    EXPECT_EQ(base64url_decode(base64url_encode(slice)), slice) << n;
    EXPECT_EQ(base64url_decode(base64url_encode(slice, true)), slice) << n;
  }
  // The 16 bits split into 62, 63 and, filled up with two zero bits, 60. The first two are the
  // values where the alphabets differ: "-" and "_" here, "+" and "/" in the standard one.
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_EQ(base64url_decode("-_8="), "\xfb\xff");
  EXPECT_EQ(base64url_decode("+/8"), "\xfb\xff");
  EXPECT_EQ(base64url_decode("aGVs\r\nbG8"), "hello");
}

TEST(Base64Url, RefusesWhatIsNotBase64) {
  // A single leftover character carries 6 bits, too few for a byte, which rules out "a" and
  // "abcda". The others have a foreign character, data after padding or too much padding. The
  // longer inputs put the fault behind a complete group of four.
  for (const char* bad : {"a", "ab!c", "ab=c", "abc===", "abcda", "abcdab!c", "abcd=efg"})
    EXPECT_FALSE(base64url_decode(bad)) << bad;
}

TEST(UrlEncoding, ValuesCannotChangeTheQuery) {
  EXPECT_EQ(nova::net::percent_encode("a&b=c+d e/f?g~h"), "a%26b%3Dc%2Bd%20e%2Ff%3Fg~h");
  EXPECT_EQ(nova::net::query_string({{"q", "rfc822msgid:<a@b>"}, {"labelIds", "INBOX"}}),
            "q=rfc822msgid%3A%3Ca%40b%3E&labelIds=INBOX");
  // An escape without two hex digits is passed through unchanged, and a plus stays a plus unless
  // the second argument asks for form decoding.
  EXPECT_EQ(nova::net::percent_decode("a%26b+c%zz"), "a&b+c%zz");
  EXPECT_EQ(nova::net::percent_decode("a+b", true), "a b");
}

TEST(BatchCodec, EncodesEachPartAsAnInnerRequest) {
  std::vector<BatchPart> parts{
      {"item-1", Query::get("/gmail/v1/users/me/threads/t1", {{"format", "minimal"}})},
      {"item-2", Query::with_body("POST", "/gmail/v1/users/me/threads/t2/modify", R"({"addLabelIds":["STARRED"]})")},
  };
  // The boundary is passed in, so the exact text of the body can be predicted.
  EncodedBatch batch = encode_batch(parts, "b0undary");
  EXPECT_EQ(batch.content_type, "multipart/mixed; boundary=b0undary");
  EXPECT_THAT(batch.body, HasSubstr("--b0undary\r\nContent-Type: application/http\r\nContent-ID: <item-1>\r\n\r\n"
                                    "GET /gmail/v1/users/me/threads/t1?format=minimal HTTP/1.1\r\n"));
  // 27 is the byte length of the JSON text that follows the empty line.
  EXPECT_THAT(batch.body, HasSubstr("POST /gmail/v1/users/me/threads/t2/modify HTTP/1.1\r\nContent-Type: "
                                    "application/json; charset=UTF-8\r\nContent-Length: 27\r\n\r\n"
                                    R"({"addLabelIds":["STARRED"]})"));
  EXPECT_TRUE(batch.body.ends_with("--b0undary--\r\n"));
}

TEST(BatchCodec, DecodesAnswersInAnyOrderWithTheirStatus) {
  const std::string answer =
      "--batch_x\r\nContent-Type: application/http\r\nContent-ID: <response-item-2>\r\n\r\n"
      "HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n\r\n"
      R"({"error":{"code":404,"message":"Requested entity was not found.","status":"NOT_FOUND",)"
      R"("errors":[{"message":"Requested entity was not found.","domain":"global","reason":"notFound"}]}})"
      "\r\n--batch_x\r\nContent-Type: application/http\r\nContent-ID: <response-item-1>\r\n\r\n"
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"id\":\"t1\"}\r\n"
      "--batch_x\r\nContent-Type: application/http\r\nContent-ID: <response-item-3>\r\n\r\n"
      "HTTP/1.1 204 No Content\r\n\r\n\r\n"
      "--batch_x--\r\n";
  // The answers arrive as 2, 1, 3, so matching by position would file them wrongly; only the
  // content ID ties them to their requests.
  auto result = decode_batch("multipart/mixed; boundary=batch_x", answer);
  ASSERT_TRUE(result);
  // The line break before the next boundary belongs to the boundary, so it is not part of the
  // body.
  EXPECT_EQ(result->successes.at("item-1"), R"({"id":"t1"})");
  EXPECT_EQ(result->successes.at("item-3"), "");  // a success without a body
  const GoogleError& missing = result->failures.at("item-2");
  EXPECT_EQ(missing.http_status, 404);
  EXPECT_EQ(missing.code, 404);
  EXPECT_EQ(missing.status, "NOT_FOUND");
  ASSERT_EQ(missing.errors.size(), 1u);
  EXPECT_EQ(missing.errors[0].reason, "notFound");
  // Content that is not multipart gives no result at all, whereas a multipart answer without parts
  // gives a result with nothing in it. The second case also uses a quoted boundary.
  EXPECT_FALSE(decode_batch("application/json", "{}"));
  EXPECT_TRUE(decode_batch("multipart/mixed; boundary=\"q\"", "--q--")->successes.empty());
}

TEST(BatchCodec, TheFirstEmptyLineOfEitherKindEndsAPartsHeaders) {
  // In each case the headers end with one kind of empty line and the body contains the other kind.
  // A search for one kind before the other would cut one of the two bodies short.
  const struct {
    const char* inner;  // the part's answer after its outer headers
    const char* body;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"a\":\n\n1}", "{\"a\":\n\n1}"},
      {"HTTP/1.1 200 OK\nContent-Type: application/json\n\n{\"a\":\r\n\r\n1}", "{\"a\":\r\n\r\n1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inner);
    const std::string answer = std::string("--batch_x\r\nContent-Type: application/http\r\n") +
                               "Content-ID: <response-item-1>\r\n\r\n" + c.inner + "\r\n--batch_x--\r\n";
    auto result = decode_batch("multipart/mixed; boundary=batch_x", answer);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->successes["item-1"], c.body);
  }
}

TEST(BatchCodec, TheBoundaryInsideALineIsAPartsContent) {
  const char* const bodies[] = {
      R"({"snippet":"see --batch_x here"})",
      R"({"snippet":"ends --batch_x--"})",
      R"({"snippet":"a\n--batch_x"})",  // an escaped line feed: still one line
      "{\"a\":1}--batch_x",
  };
  // A boundary counts only at the start of a line. The second part after each body proves that
  // decoding neither stopped at the false boundary nor lost its place.
  for (const char* json : bodies) {
    SCOPED_TRACE(json);
    for (const char* eol : {"\r\n", "\n"}) {
      const std::string e = eol;
      const std::string answer = "--batch_x" + e + "Content-Type: application/http" + e +
                                 "Content-ID: <response-item-1>" + e + e + "HTTP/1.1 200 OK" + e + e + json + e +
                                 "--batch_x" + e + "Content-Type: application/http" + e +
                                 "Content-ID: <response-item-2>" + e + e + "HTTP/1.1 200 OK" + e + e +
                                 R"({"id":"t2"})" + e + "--batch_x--" + e;
      auto result = decode_batch("multipart/mixed; boundary=batch_x", answer);
      ASSERT_TRUE(result);
      // Exactly two entries also rules out a body split into an extra part.
      EXPECT_EQ(result->successes.size(), 2u);
      EXPECT_EQ(result->successes["item-1"], json);
      EXPECT_EQ(result->successes["item-2"], R"({"id":"t2"})");
      EXPECT_TRUE(result->failures.empty());
    }
  }
}

TEST(GoogleError, ReadsBothErrorBodyShapes) {
  GoogleError api = GoogleError::from_answer(429, R"({"error":{"code":429,"message":"Too many","status":"RESOURCE_EXHAUSTED",
      "errors":[{"reason":"userRateLimitExceeded","domain":"usageLimits","message":"Too many"}]}})");
  EXPECT_EQ(api.code, 429);
  EXPECT_EQ(api.errors.at(0).reason, "userRateLimitExceeded");
  // Here "error" is a plain string instead of an object; it becomes the status, and the
  // description becomes the message.
  GoogleError oauth = GoogleError::from_answer(400, R"({"error":"invalid_grant","error_description":"Bad Request"})");
  EXPECT_EQ(oauth.status, "invalid_grant");
  EXPECT_EQ(oauth.message, "Bad Request");
  // A body that is not JSON still yields an error with the HTTP status, but without a code of its
  // own.
  GoogleError html = GoogleError::from_answer(502, "<html>bad gateway</html>");
  EXPECT_EQ(html.http_status, 502);
  EXPECT_FALSE(html.code);
}

TEST(RetryPolicy, RetriesTransientFailuresButNeverRepeatsASendThatMayHaveArrived) {
  using Kind = nova::net::HttpError::Kind;
  RetryPolicy policy;
  Query read = Query::get("/gmail/v1/users/me/threads");
  Query send = Query::with_body("POST", "/gmail/v1/users/me/drafts/send", "{}");
  auto status = [](long s) { return GoogleError::from_answer(s, ""); };
  auto transport = [](Kind k) { return GoogleError::from_transport({k, 0, ""}); };
  struct Case {
    GoogleError error;
    bool read_retried;
    bool send_retried;
  };
  // After a 500, a 502, a lost connection or a timeout the send may already have been carried out,
  // so only the read is repeated. A 429, a 503 or a failed connect is taken to mean it was not, so
  // both are. The remaining errors are final for both.
  const Case cases[] = {
      {status(429), true, true},   {status(503), true, true},   {status(500), true, false},
      {status(502), true, false},  {status(404), false, false}, {status(400), false, false},
      {status(401), false, false}, {status(403), false, false}, {transport(Kind::cannot_connect), true, true},
      {transport(Kind::connection_lost), true, false},          {transport(Kind::timed_out), true, false},
      {transport(Kind::cancelled), false, false},               {transport(Kind::tls), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy.should_retry(read, c.error, 1), c.read_retried) << c.error.description();
    EXPECT_EQ(policy.should_retry(send, c.error, 1), c.send_retried) << c.error.description();
  }
  // The same 503 is retried after the first attempt, so the refusal here comes from the attempt
  // limit alone.
  EXPECT_FALSE(policy.should_retry(read, status(503), policy.max_attempts));
}

TEST(RetryPolicy, BackoffDoublesWithinJitterAndStopsAtTheCap) {
  RetryPolicy policy;
  // A fixed seed gives the same jitter on each run.
  std::mt19937 random(7);
  for (int attempt = 1; attempt <= 8; ++attempt) {
    // The base runs 0.5, 1, 2, 4, 8 and 16 s, and attempts 7 and 8 stay at 16. Attempt 3 may thus
    // wait 1.5 to 2.5 s. Jitter counts on top of the cap, so up to 20 s is accepted.
    double base = std::min(0.5 * (1 << (attempt - 1)), 16.0);
    double seconds = std::chrono::duration<double>(policy.backoff_after(attempt, random)).count();
    EXPECT_GE(seconds, base * 0.75 - 1e-9) << attempt;
    EXPECT_LE(seconds, base * 1.25 + 1e-9) << attempt;
  }
}
