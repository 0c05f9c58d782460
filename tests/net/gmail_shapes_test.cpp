// Every Gmail method the client uses answers only with declared fields of declared types, and
// with every field the client reads.
#include "support/FakeTest.h"

#include <functional>

using namespace nova::test;
using nlohmann::json;

namespace {

// Nothing beyond FakeTest is needed; the class gives these tests a suite name of their own.
class GmailShapeTest : public FakeTest {};

// The fields that message building reads of every message in format "full".
const std::vector<std::string> full_message_fields = {"id",
                                                      "threadId",
                                                      "labelIds",
                                                      "snippet",
                                                      "historyId",
                                                      "internalDate",
                                                      "sizeEstimate",
                                                      "payload.mimeType",
                                                      "payload.filename",
                                                      "payload.headers[].name",
                                                      "payload.headers[].value",
                                                      "payload.body.size",
                                                      "payload.partId"};

// A whole message with CRLF line ends and an empty line before the body. Its fixed Message-ID is
// what the drafts.list row searches for, so the two must change together. Callers encode it as
// base64url for the raw field.
const std::string new_draft =
    "From: Alice Example <alice@example.org>\r\nTo: Carol Jones <carol@example.com>\r\n"
    "Subject: Shape check\r\nMessage-ID: <shape-check@example.org>\r\n\r\nBody.\r\n";

TEST_F(GmailShapeTest, EachMethodAnswersInTheShapeOfTheDiscoveryDocument) {
  // Both ids are looked up before any row runs, because later rows change labels and move this
  // mail to the trash, where a search no longer finds it by default.
  const std::string report = message_id("subject:quarterly");
  const std::string lunch_thread = thread_id("subject:lunch");
  const json report_message = ok(gmail + "/messages/" + report);
  // The report's second part is its attachment. The id has to come from a fetched message, as the
  // attachments.get row puts it in its path.
  const std::string attachment = report_message["payload"]["parts"][1]["body"]["attachmentId"];
  // Made ahead of the table because the rows for drafts.get, update and send need its id. The
  // shape of this answer is checked in the next test.
  const json draft = ok("POST", gmail + "/drafts", {{"message", {{"raw", base64url_encode(new_draft)}}}});
  const std::string draft_id = draft["id"];

  // The call is a function so that its request goes out when the loop reaches the row, under that
  // row's trace, and not while the table is built. In the required paths a dot steps into an
  // object and [] into the elements of an array. The lambdas capture locals by reference, so those
  // must be declared before the table and outlive it.
  struct Case {
    std::string method_id;
    std::function<json()> call;
    std::vector<std::string> required;
  };
  // The rows run in order on one mailbox, and the order counts. The report is trashed, then
  // untrashed, before its attachment is read. The lunch thread is read before it is modified and
  // trashed. The draft is read, listed and updated before it is sent. The threads.list row asks
  // for only 3 threads so that the answer must carry a nextPageToken, which needs more than three
  // threads in the inbox.
  const std::vector<Case> cases = {
      {"gmail.users.getProfile",
       [&] { return ok(gmail + "/profile"); },
       {"emailAddress", "historyId", "messagesTotal", "threadsTotal"}},
      {"gmail.users.labels.list",
       [&] { return ok(gmail + "/labels"); },
       {"labels[].id", "labels[].name", "labels[].type"}},
      {"gmail.users.labels.get",
       [&] { return ok(gmail + "/labels/INBOX"); },
       {"id", "name", "type", "messagesTotal", "messagesUnread", "threadsTotal", "threadsUnread"}},
      {"gmail.users.labels.get",
       [&] { return ok(gmail + "/labels/Label_1"); },
       {"id", "name", "type", "color.textColor", "color.backgroundColor", "labelListVisibility",
        "messageListVisibility"}},
      {"gmail.users.labels.create",
       [&] {
         return ok("POST", gmail + "/labels", {{"name", "Shapes"}});
       },
       {"id", "name", "type"}},
      {"gmail.users.labels.update",
       [&] {
         // An update puts a whole label, so the body repeats the id that the path already names.
         return ok("PUT", gmail + "/labels/Label_2", {{"id", "Label_2"}, {"name", "Work/Customers"}});
       },
       {"id", "name"}},
      {"gmail.users.labels.patch",
       [&] {
         // The patch sends only the color, yet the answer must still carry the name: a patch
         // answers with the whole label, not with the changed part.
         return ok("PATCH", gmail + "/labels/Label_1", {{"color", {{"textColor", "#000000"}, {"backgroundColor", "#ffffff"}}}});
       },
       {"id", "name", "color.textColor", "color.backgroundColor"}},
      {"gmail.users.threads.list",
       [&] { return ok(gmail + "/threads?labelIds=INBOX&maxResults=3"); },
       {"threads[].id", "threads[].snippet", "threads[].historyId", "nextPageToken", "resultSizeEstimate"}},
      {"gmail.users.threads.get",
       [&] { return ok(gmail + "/threads/" + lunch_thread + "?format=minimal"); },
       {"id", "historyId", "messages[].id", "messages[].threadId", "messages[].labelIds", "messages[].internalDate",
        "messages[].historyId", "messages[].snippet"}},
      {"gmail.users.threads.get",
       [&] { return ok(gmail + "/threads/" + lunch_thread + "?format=full"); },
       {"id", "messages[].payload.headers[].name", "messages[].payload.mimeType", "messages[].sizeEstimate"}},
      {"gmail.users.messages.list",
       [&] { return ok(gmail + "/messages?labelIds=INBOX"); },
       {"messages[].id", "messages[].threadId", "resultSizeEstimate"}},
      {"gmail.users.messages.get", [&] { return ok(gmail + "/messages/" + report + "?format=full"); },
       [] {
         // The lambda is called on the spot, so this list is ready when the table is built. It
         // works on a copy, which leaves the shared list as it was.
         auto fields = full_message_fields;
         // Only a message with parts has these fields, so they stay out of the shared list. The
         // draft row uses that list too, and its message is a single plain text.
         for (const char* f : {"payload.parts[].mimeType", "payload.parts[].filename", "payload.parts[].body.size",
                               "payload.parts[].headers[].name"}) {
           fields.push_back(f);
         }
         return fields;
       }()},
      {"gmail.users.messages.get", [&] { return ok(gmail + "/messages/" + report + "?format=raw"); }, {"id", "raw"}},
      {"gmail.users.messages.get",
       [&] { return ok(gmail + "/messages/" + report + "?format=metadata&metadataHeaders=Subject"); },
       {"id", "payload.headers[].name"}},
      {"gmail.users.messages.modify",
       [&] {
         // Only adds a label, so the report stays where the rows after it expect it.
         return ok("POST", gmail + "/messages/" + report + "/modify", {{"addLabelIds", {"STARRED"}}});
       },
       {"id", "threadId", "labelIds"}},
      {"gmail.users.messages.trash",
       [&] { return ok("POST", gmail + "/messages/" + report + "/trash", json::object()); },
       {"id", "labelIds"}},
      {"gmail.users.messages.untrash",
       [&] { return ok("POST", gmail + "/messages/" + report + "/untrash", json::object()); },
       {"id"}},
      {"gmail.users.messages.attachments.get",
       [&] { return ok(gmail + "/messages/" + report + "/attachments/" + attachment); },
       {"size", "data"}},
      {"gmail.users.threads.modify",
       [&] {
         // The change is asked of the thread, and the answer must show the labels of its messages.
         return ok("POST", gmail + "/threads/" + lunch_thread + "/modify", {{"removeLabelIds", {"UNREAD"}}});
       },
       {"id", "messages[].id", "messages[].labelIds"}},
      {"gmail.users.threads.trash",
       [&] { return ok("POST", gmail + "/threads/" + lunch_thread + "/trash", json::object()); },
       {"id", "messages[].labelIds"}},
      {"gmail.users.drafts.get", [&] { return ok(gmail + "/drafts/" + draft_id); },
       [] {
         // A draft wraps its message, so each path moves one level down: payload.body.size becomes
         // message.payload.body.size.
         std::vector<std::string> fields;
         for (const auto& f : full_message_fields) fields.push_back("message." + f);
         return fields;
       }()},
      {"gmail.users.drafts.list",
       [&] { return ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:shape-check@example.org")); },
       {"drafts[].id", "drafts[].message.id", "drafts[].message.threadId", "resultSizeEstimate"}},
      {"gmail.users.drafts.update",
       [&] {
         // The same text is sent again, since the shape of the answer matters here and not a
         // change of content. The draft id stands both in the path and in the body.
         return ok("PUT", gmail + "/drafts/" + draft_id,
                   {{"id", draft_id}, {"message", {{"raw", base64url_encode(new_draft)}}}});
       },
       {"id", "message.id", "message.threadId"}},
      {"gmail.users.drafts.send",
       [&] {
         // The stored draft is sent by its id alone, without raw. The answer is the sent message
         // and no longer a draft, so its fields are not under message. Rows that need the draft
         // belong above this one.
         return ok("POST", gmail + "/drafts/send", {{"id", draft_id}});
       },
       {"id", "threadId", "labelIds"}},
      {"gmail.users.settings.sendAs.list",
       [&] { return ok(gmail + "/settings/sendAs"); },
       {"sendAs[].sendAsEmail", "sendAs[].displayName", "sendAs[].signature"}},
      {"gmail.users.settings.sendAs.get",
       [&] { return ok(gmail + "/settings/sendAs/alice%40work.example.com"); },
       {"sendAsEmail", "displayName", "signature", "verificationStatus"}},
      {"gmail.users.settings.sendAs.patch",
       [&] {
         // The address in the path has its @ written as %40.
         return ok("PATCH", gmail + "/settings/sendAs/alice%40work.example.com", {{"signature", "<b>new</b>"}});
       },
       {"sendAsEmail", "signature"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method_id);
    // The request runs here, inside the trace, so a failure in ok as well as one in the shape
    // names the method.
    expect_shape(DiscoveryChecker::gmail(), c.method_id, c.call(), c.required);
  }
}

TEST_F(GmailShapeTest, TheDraftCreatedAnswersWithItsMessageAndThread) {
  const json draft = ok("POST", gmail + "/drafts", {{"message", {{"raw", base64url_encode(new_draft)}}}});
  expect_shape(DiscoveryChecker::gmail(), "gmail.users.drafts.create", draft, {"id", "message.id", "message.threadId"});
  // The list must be exactly DRAFT: a new draft carries no other label, such as INBOX or UNREAD.
  EXPECT_EQ(draft["message"]["labelIds"], json::array({"DRAFT"}));
}

// The three paths are worked out first, on mail and a label that are then removed for good. Each
// is fetched again after its delete, and the 404 shows that the item is really gone and that the
// 204 was not just a polite answer.
TEST_F(GmailShapeTest, DeletesAnswer204WithoutABody) {
  const std::string receipt = message_id("subject:\"Receipt #1001\"");
  const std::string receipt_thread = thread_id("subject:\"Receipt #1002\"");
  // The label is made for this test, so that no label of the fixture is lost.
  const std::string label = ok("POST", gmail + "/labels", {{"name", "Doomed"}})["id"];
  for (const std::string& path :
       {gmail + "/messages/" + receipt, gmail + "/threads/" + receipt_thread, gmail + "/labels/" + label}) {
    SCOPED_TRACE(path);
    const Reply reply = client().del(path, token());
    EXPECT_EQ(reply.status, 204);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_EQ(client().get(path, token()).status, 404);
  }
  // batchModify deletes nothing but shares the empty 204 answer, so it is checked here and not in
  // the table of shapes, which needs a JSON body.
  const Reply bulk =
      client().send_json("POST", gmail + "/messages/batchModify",
                         {{"ids", {message_id("subject:\"Receipt #1003\"")}}, {"addLabelIds", {"STARRED"}}}, token());
  EXPECT_EQ(bulk.status, 204);
  EXPECT_TRUE(bulk.body.empty());
}

// The body is used only by rows that are not GET; the others hold null there.
TEST_F(GmailShapeTest, ErrorsAnswerInGooglesErrorBody) {
  struct Case {
    const char* method;
    std::string path;
    json body;
    int status;
  };
  // An unknown id in the path gives 404, while an unknown label inside a modify body gives 400.
  // The label "work" clashes with the existing "Work", as names are compared without regard to
  // case, and gives 409. The last row reads bob's profile with alice's token and gives 403.
  const std::vector<Case> cases = {
      {"GET", gmail + "/messages/ffffffffffffffff", nullptr, 404},
      {"GET", gmail + "/threads/ffffffffffffffff", nullptr, 404},
      {"GET", gmail + "/labels/Label_99", nullptr, 404},
      {"GET", gmail + "/drafts/r1", nullptr, 404},
      {"GET", gmail + "/settings/sendAs/nobody%40example.org", nullptr, 404},
      {"GET", gmail + "/messages/" + message_id("subject:quarterly") + "/attachments/ANGjdJbm9uZQ", nullptr, 404},
      {"POST",
       gmail + "/messages/" + message_id("subject:quarterly") + "/modify",
       {{"addLabelIds", {"Label_99"}}},
       400},
      {"GET", gmail + "/messages?maxResults=lots", nullptr, 400},
      {"GET", gmail + "/messages/" + message_id("subject:quarterly") + "?format=pretty", nullptr, 400},
      {"POST", gmail + "/labels", {{"name", "work"}}, 409},
      {"GET", "/gmail/v1/users/bob@example.net/profile", nullptr, 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.path);
    const Reply reply = std::string(c.method) == "GET" ? client().get(c.path, token())
                                                       : client().send_json(c.method, c.path, c.body, token());
    EXPECT_EQ(reply.status, c.status) << reply.body;
    const json& error = reply.json["error"];
    // The body repeats the HTTP status as a number, beside a status in words.
    EXPECT_EQ(error["code"], c.status);
    EXPECT_TRUE(error["message"].is_string());
    EXPECT_TRUE(error["status"].is_string());
    // Must be an assert, as the next line takes the first element. It ends the whole test, so the
    // rows after a failing one do not run.
    ASSERT_TRUE(error["errors"].is_array());
    EXPECT_TRUE(error["errors"][0]["reason"].is_string());
  }
}

}  // namespace
