// Batches at /batch/gmail/v1: parts answered by Content-ID, at most 100 parts.
#include "support/FakeTest.h"

using namespace nova::test;
using nlohmann::json;

namespace {

// Batches are posted to the fake server's batch endpoint, and the tests check how each part is
// answered, what refuses a batch as a whole and what the server's request log holds afterwards.
// gets() builds valid read calls from ids it first lists from the server, and the answers come
// back in a map keyed by Content-ID. Because that listing is itself a request, a test that counts
// log entries must clear the log after gets() and before the batch.
class BatchTest : public FakeTest {
 protected:
  std::vector<std::string> all_message_ids() {
    std::vector<std::string> ids;
    // A reply without "messages" gives an empty list. Only one page is read, so at most 500 ids
    // come back.
    for (const auto& m : ok(gmail + "/messages?maxResults=500&includeSpamTrash=true").value("messages", json::array()))
      ids.push_back(m["id"]);
    return ids;
  }
  std::vector<BatchCall> gets(std::size_t count) {
    const auto ids = all_message_ids();
    std::vector<BatchCall> calls;
    // The ids are reused when there are fewer than count: with 30 messages, item30 reads the first
    // one again. The content ids stay distinct, which keeps one answer for each part. At least one
    // message must exist for the modulo.
    for (std::size_t i = 0; i < count; ++i) {
      calls.push_back(
          {"item" + std::to_string(i), "GET", gmail + "/messages/" + ids[i % ids.size()] + "?format=minimal", {}, {}});
    }
    return calls;
  }
  json requests() { return client().control("GET", "/_fake/requests")["requests"]; }
};

TEST_F(BatchTest, AHundredPartsAreAnsweredByContentId) {
  const auto calls = gets(100);
  client().control("DELETE", "/_fake/requests");
  std::map<std::string, BatchAnswer> answers;
  const Reply reply = client().batch(calls, token(), answers);
  ASSERT_EQ(reply.status, 200) << reply.body;
  ASSERT_EQ(answers.size(), 100u);
  for (const auto& call : calls) {
    SCOPED_TRACE(call.content_id);
    ASSERT_TRUE(answers.count(call.content_id));
    const BatchAnswer& answer = answers[call.content_id];
    EXPECT_EQ(answer.status, 200);
    // The id is the text between the last slash and the question mark, so
    // ".../messages/abc?format=minimal" gives "abc". This proves that an answer belongs to its own
    // call and not just that it succeeded.
    const auto slash = call.path.rfind('/') + 1;
    EXPECT_EQ(answer.json["id"], call.path.substr(slash, call.path.find('?') - slash));
    EXPECT_TRUE(DiscoveryChecker::gmail().check_response("gmail.users.messages.get", answer.json).empty());
  }
  const json log = requests();
  // The batch call is logged first and its 100 parts follow, each pointing back to it through the
  // seq number.
  ASSERT_EQ(log.size(), 101u);
  EXPECT_EQ(log[0]["path"], "/batch/gmail/v1");
  EXPECT_EQ(log[0]["batch_parts"], 100);
  EXPECT_EQ(log[1]["batch"], log[0]["seq"]);
  EXPECT_EQ(log[1]["api_method"], "gmail.users.messages.get");
}

TEST_F(BatchTest, AHundredAndOnePartsAreRefusedWhole) {
  const auto calls = gets(101);
  client().control("DELETE", "/_fake/requests");
  std::map<std::string, BatchAnswer> answers;
  const Reply reply = client().batch(calls, token(), answers);
  EXPECT_EQ(reply.status, 400);
  EXPECT_EQ(reply.json["error"]["code"], 400);
  const json log = requests();
  ASSERT_EQ(log.size(), 1u) << "no part ran";
  // The refused batch is still logged with its count, but no entry for a part follows.
  EXPECT_EQ(log[0]["batch_parts"], 101);
}

TEST_F(BatchTest, PartsAnswerEachWithTheirOwnStatus) {
  const std::string receipt_thread = thread_id("subject:\"Receipt #1001\"");
  const std::string report = message_id("subject:quarterly");
  // The order of the parts matters: the modify must precede the label read that counts its star.
  // The "own-token" part carries its own Authorization, which is used in place of the batch's.
  const std::vector<BatchCall> calls = {
      {"delete", "DELETE", gmail + "/threads/" + receipt_thread, {}, {}},
      {"modify", "POST", gmail + "/messages/" + report + "/modify", json{{"addLabelIds", {"STARRED"}}}, {}},
      {"missing", "POST", gmail + "/threads/ffffffffffffffff/modify", json{{"removeLabelIds", {"INBOX"}}}, {}},
      {"bad-label", "POST", gmail + "/messages/" + report + "/modify", json{{"addLabelIds", {"Label_77"}}}, {}},
      {"own-token", "GET", gmail + "/labels/INBOX", {}, std::string("Bearer ya29.not-valid")},
      {"other-api", "GET", "/calendar/v3/calendars/primary/events", {}, {}},
      {"label", "GET", gmail + "/labels/STARRED", {}, {}},
  };
  std::map<std::string, BatchAnswer> answers;
  // The batch answers 200 even though several parts fail, so each part's status has to be checked
  // by itself.
  ASSERT_EQ(client().batch(calls, token(), answers).status, 200);
  EXPECT_EQ(answers["delete"].status, 204);
  EXPECT_TRUE(answers["delete"].body.empty()) << "a delete answers 204 without a body inside a batch too";
  EXPECT_EQ(answers["modify"].status, 200);
  EXPECT_EQ(answers["missing"].status, 404);
  EXPECT_EQ(answers["missing"].json["error"]["code"], 404);
  EXPECT_EQ(answers["bad-label"].status, 400);
  EXPECT_EQ(answers["own-token"].status, 401);
  EXPECT_EQ(answers["other-api"].status, 404);
  EXPECT_EQ(answers["label"].status, 200);
  EXPECT_EQ(answers["label"].json["messagesTotal"], 2) << "parts run in order: the modify before it counts";
  // A separate call after the batch confirms that the delete took effect.
  EXPECT_EQ(client().get(gmail + "/threads/" + receipt_thread, token()).status, 404);
}

TEST_F(BatchTest, PartsWithoutATokenAreRefusedOneByOne) {
  std::map<std::string, BatchAnswer> answers;
  // Missing authorization does not refuse the batch itself; each part gets its own 401.
  ASSERT_EQ(client().batch(gets(3), "", answers).status, 200);
  for (const auto& [id, answer] : answers) EXPECT_EQ(answer.status, 401) << id;
}

TEST_F(BatchTest, ABodyThatIsNoBatchIsRefused) {
  EXPECT_EQ(client()
                .send("POST", "/batch/gmail/v1", "{}", "application/json", {{"Authorization", "Bearer " + token()}})
                .status,
            400);
  // The content type is right this time, but the body is just the closing delimiter, so it holds
  // no part at all.
  EXPECT_EQ(client()
                .send("POST", "/batch/gmail/v1", "--b--\r\n", "multipart/mixed; boundary=b",
                      {{"Authorization", "Bearer " + token()}})
                .status,
            400);
}

}  // namespace
