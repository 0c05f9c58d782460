// Drafts: create, update, find by Message-ID, send, delete.
#include "support/FakeTest.h"

using namespace nova::test;
using nlohmann::json;

namespace {

class DraftTest : public FakeTest {
 protected:
  static std::string raw(const std::string& message_id, const std::string& body,
                         const std::string& to = "carol@example.com") {
    std::string text = "From: Alice Example <alice@example.org>\r\n";
    if (!to.empty()) text += "To: " + to + "\r\n";
    return text + "Subject: Re: Lunch on Friday?\r\nMessage-ID: <" + message_id +
           ">\r\nIn-Reply-To: <lunch-3@example.com>\r\n\r\n" + body + "\r\n";
  }
  json find(const std::string& message_id) {
    return ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:" + message_id));
  }
  static bool has(const json& labels, const char* label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
};

TEST_F(DraftTest, ADraftCreatedThenSentIsInSentAndNoLongerADraft) {
  const std::string thread = thread_id("subject:lunch");
  const json created =
      ok("POST", gmail + "/drafts",
         {{"message", {{"raw", base64url_encode(raw("new-1@example.org", "First words."))}, {"threadId", thread}}}});
  const std::string draft = created["id"];
  EXPECT_EQ(created["message"]["threadId"], thread);

  const json found = find("new-1@example.org");
  ASSERT_EQ(found["drafts"].size(), 1u);
  EXPECT_EQ(found["drafts"][0]["id"], draft);
  EXPECT_EQ(found["drafts"][0]["message"]["id"], created["message"]["id"]);

  // Each upload is a new message under the same draft.
  const json updated =
      ok("PUT", gmail + "/drafts/" + draft,
         {{"id", draft},
          {"message", {{"raw", base64url_encode(raw("new-1@example.org", "Better words."))}, {"threadId", thread}}}});
  EXPECT_EQ(updated["id"], draft);
  EXPECT_NE(updated["message"]["id"], created["message"]["id"]);
  EXPECT_EQ(client().get(gmail + "/messages/" + created["message"]["id"].get<std::string>(), token()).status, 404);
  const json got = ok(gmail + "/drafts/" + draft);
  EXPECT_EQ(got["message"]["snippet"], "Better words.");

  const json sent = ok("POST", gmail + "/drafts/send", {{"id", draft}});
  EXPECT_EQ(sent["id"], updated["message"]["id"]);
  EXPECT_EQ(sent["threadId"], thread);
  EXPECT_TRUE(has(sent["labelIds"], "SENT"));
  EXPECT_FALSE(has(sent["labelIds"], "DRAFT"));

  EXPECT_FALSE(find("new-1@example.org").contains("drafts"));
  EXPECT_EQ(client().get(gmail + "/drafts/" + draft, token()).status, 404);
  bool in_sent = false;
  for (const auto& message : ok(gmail + "/messages?labelIds=SENT").value("messages", json::array()))
    in_sent |= message["id"] == sent["id"];
  EXPECT_TRUE(in_sent);
  EXPECT_EQ(client().send_json("POST", gmail + "/drafts/send", {{"id", draft}}, token()).status, 404);
}

TEST_F(DraftTest, AnUploadWithoutMessageIdGetsOne) {
  const std::string text = "From: alice@example.org\r\nTo: carol@example.com\r\nSubject: Plain\r\n\r\nHi.\r\n";
  const json created = ok("POST", gmail + "/drafts", {{"message", {{"raw", base64url_encode(text)}}}});
  const json message = ok(gmail + "/messages/" + created["message"]["id"].get<std::string>() + "?format=metadata");
  bool has_message_id = false, has_date = false;
  for (const auto& h : message["payload"]["headers"]) {
    has_message_id |= h["name"] == "Message-ID";
    has_date |= h["name"] == "Date";
  }
  EXPECT_TRUE(has_message_id);
  EXPECT_TRUE(has_date);
  EXPECT_EQ(created["message"]["threadId"], created["message"]["id"]) << "a new message starts its own thread";
}

TEST_F(DraftTest, SeededDraftIsFoundByItsMessageIdInItsThread) {
  const json found = find("lunch-draft@example.org");
  ASSERT_EQ(found["drafts"].size(), 1u);
  EXPECT_EQ(found["drafts"][0]["message"]["threadId"], thread_id("subject:lunch"));
  EXPECT_FALSE(find("no-such-draft@example.org").contains("drafts"));
}

TEST_F(DraftTest, BadDraftsAreRefused) {
  struct Case {
    const char* name;
    std::string method, path;
    json body;
    int status;
  };
  const std::string draft = find("lunch-draft@example.org")["drafts"][0]["id"];
  const std::vector<Case> cases = {
      {"no message", "POST", gmail + "/drafts", json::object(), 400},
      {"raw not base64", "POST", gmail + "/drafts", {{"message", {{"raw", "not base64!"}}}}, 400},
      {"unknown thread",
       "POST",
       gmail + "/drafts",
       {{"message", {{"raw", base64url_encode(raw("x@example.org", "x"))}, {"threadId", "ffffffffffffffff"}}}},
       404},
      {"unknown draft",
       "PUT",
       gmail + "/drafts/r42",
       {{"message", {{"raw", base64url_encode(raw("y@example.org", "y"))}}}},
       404},
      {"no recipient",
       "POST",
       gmail + "/drafts/send",
       {{"id", ok("POST", gmail + "/drafts",
                  {{"message", {{"raw", base64url_encode(raw("z@example.org", "z", ""))}}}})["id"]}},
       400},
      {"no id", "POST", gmail + "/drafts/send", json::object(), 400},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(client().send_json(c.method, c.path, c.body, token()).status, c.status);
  }
  EXPECT_EQ(client().del(gmail + "/drafts/" + draft, token()).status, 204);
  EXPECT_EQ(client().del(gmail + "/drafts/" + draft, token()).status, 404);
}

}  // namespace
