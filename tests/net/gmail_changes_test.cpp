// Changes: modify and trash move labels, counters follow exactly, history ids rise.
#include "support/FakeTest.h"

#include <algorithm>

using namespace nova::test;
using nlohmann::json;

namespace {

class GmailChangeTest : public FakeTest {
 protected:
  struct Counts {
    int messages_total, messages_unread, threads_total, threads_unread;
    bool operator==(const Counts&) const = default;
  };
  Counts counts(const std::string& label) {
    const json body = ok(gmail + "/labels/" + label);
    return {body["messagesTotal"], body["messagesUnread"], body["threadsTotal"], body["threadsUnread"]};
  }
  std::uint64_t profile_history() { return std::stoull(ok(gmail + "/profile")["historyId"].get<std::string>()); }
  std::uint64_t history_of(const std::string& message) {
    return std::stoull(ok(gmail + "/messages/" + message + "?format=minimal")["historyId"].get<std::string>());
  }
  std::vector<std::string> labels_of(const std::string& message) {
    return ok(gmail + "/messages/" + message + "?format=minimal").value("labelIds", std::vector<std::string>{});
  }
  static bool has(const std::vector<std::string>& labels, const std::string& label) {
    return std::find(labels.begin(), labels.end(), label) != labels.end();
  }
};

TEST_F(GmailChangeTest, ModifyChangesLabelsCountersAndHistory) {
  const std::string cafe = message_id("subject:café");
  const Counts inbox = counts("INBOX");
  const Counts unread = counts("UNREAD");
  const auto before = profile_history();
  const auto message_before = history_of(cafe);

  const json modified = ok("POST", gmail + "/messages/" + cafe + "/modify",
                           {{"addLabelIds", {"STARRED", "Label_1"}}, {"removeLabelIds", {"UNREAD", "INBOX"}}});
  const std::vector<std::string> labels = modified["labelIds"];
  EXPECT_TRUE(has(labels, "STARRED") && has(labels, "Label_1"));
  EXPECT_FALSE(has(labels, "UNREAD") || has(labels, "INBOX"));
  EXPECT_EQ(labels_of(cafe), labels);

  EXPECT_EQ(counts("INBOX"), (Counts{inbox.messages_total - 1, inbox.messages_unread - 1, inbox.threads_total - 1,
                                     inbox.threads_unread - 1}));
  EXPECT_EQ(counts("UNREAD").messages_total, unread.messages_total - 1);
  EXPECT_EQ(counts("Label_1").messages_total, 2);
  EXPECT_GT(profile_history(), before);
  EXPECT_GT(history_of(cafe), message_before);
  EXPECT_EQ(history_of(cafe), profile_history());

  const auto settled = profile_history();
  ok("POST", gmail + "/messages/" + cafe + "/modify", {{"addLabelIds", {"STARRED"}}});
  EXPECT_EQ(profile_history(), settled) << "a modify that changes nothing records no change";
}

TEST_F(GmailChangeTest, ThreadModifyChangesEveryMessageOfTheThread) {
  const std::string lunch = thread_id("subject:lunch");
  const Counts unread = counts("UNREAD");
  const json thread = ok("POST", gmail + "/threads/" + lunch + "/modify",
                         {{"addLabelIds", {"IMPORTANT"}}, {"removeLabelIds", {"UNREAD"}}});
  ASSERT_EQ(thread["messages"].size(), 4u);
  for (const auto& message : ok(gmail + "/threads/" + lunch + "?format=minimal").value("messages", json::array())) {
    const std::vector<std::string> labels = message["labelIds"];
    EXPECT_TRUE(has(labels, "IMPORTANT"));
    EXPECT_FALSE(has(labels, "UNREAD"));
  }
  EXPECT_EQ(counts("UNREAD").messages_total, unread.messages_total - 1);
  EXPECT_EQ(std::stoull(ok(gmail + "/threads/" + lunch + "?format=minimal")["historyId"].get<std::string>()),
            profile_history());
}

TEST_F(GmailChangeTest, TrashMovesMessagesOutOfTheInboxIntoTrash) {
  const std::string kickoff = message_id("subject:kickoff");
  const Counts trash = counts("TRASH");
  const Counts inbox = counts("INBOX");
  const auto before = profile_history();
  const json trashed = ok("POST", gmail + "/messages/" + kickoff + "/trash", json::object());
  const std::vector<std::string> labels = trashed["labelIds"];
  EXPECT_TRUE(has(labels, "TRASH"));
  EXPECT_FALSE(has(labels, "INBOX"));
  EXPECT_TRUE(has(labels, "UNREAD")) << "trash keeps the other labels";
  EXPECT_EQ(counts("TRASH").messages_total, trash.messages_total + 1);
  EXPECT_EQ(counts("INBOX").messages_total, inbox.messages_total - 1);
  EXPECT_GT(profile_history(), before);
  EXPECT_TRUE(ok(gmail + "/messages?q=kickoff").value("messages", json::array()).empty()) << "trash leaves searches";

  const std::string lunch = thread_id("subject:lunch");
  ok("POST", gmail + "/threads/" + lunch + "/trash", json::object());
  for (const auto& message : ok(gmail + "/threads/" + lunch + "?format=minimal").value("messages", json::array())) {
    EXPECT_TRUE(has(message["labelIds"].get<std::vector<std::string>>(), "TRASH"));
  }
  EXPECT_EQ(counts("TRASH").threads_total, trash.threads_total + 2);
}

TEST_F(GmailChangeTest, DeleteRemovesForGood) {
  const std::string lunch = thread_id("subject:lunch");
  const auto messages = ok("/gmail/v1/users/me/profile")["messagesTotal"].get<int>();
  ASSERT_EQ(client().del(gmail + "/threads/" + lunch, token()).status, 204);
  EXPECT_EQ(ok(gmail + "/profile")["messagesTotal"].get<int>(), messages - 4);
  EXPECT_FALSE(ok(gmail + "/drafts").contains("drafts")) << "the draft of the thread went with it";
  EXPECT_EQ(client().del(gmail + "/threads/" + lunch, token()).status, 404);

  const std::string one = message_id("subject:\"Receipt #1001\"");
  const std::string two = message_id("subject:\"Receipt #1002\"");
  const Reply bulk = client().send_json("POST", gmail + "/messages/batchDelete", {{"ids", {one, two}}}, token());
  EXPECT_EQ(bulk.status, 204);
  EXPECT_EQ(client().get(gmail + "/messages/" + one, token()).status, 404);
  EXPECT_EQ(counts("Label_3").messages_total, 4);
}

TEST_F(GmailChangeTest, BatchModifyChangesEveryListedMessage) {
  std::vector<std::string> ids;
  for (const auto& item : ok(gmail + "/messages?labelIds=Label_3").value("messages", json::array()))
    ids.push_back(item["id"]);
  const Reply reply =
      client().send_json("POST", gmail + "/messages/batchModify",
                         {{"ids", ids}, {"removeLabelIds", {"Label_3"}}, {"addLabelIds", {"INBOX"}}}, token());
  ASSERT_EQ(reply.status, 204) << reply.body;
  EXPECT_EQ(counts("Label_3"), (Counts{0, 0, 0, 0}));
  for (const auto& id : ids) EXPECT_TRUE(has(labels_of(id), "INBOX"));
}

TEST_F(GmailChangeTest, LabelsAreCreatedRenamedRecolouredAndDeleted) {
  const json created = ok("POST", gmail + "/labels", {{"name", "Projects/2024"}});
  EXPECT_EQ(created["id"], "Label_4");
  EXPECT_EQ(created["type"], "user");
  EXPECT_EQ(client().send_json("POST", gmail + "/labels", {{"name", "projects/2024"}}, token()).status, 409);

  const json renamed = ok("PATCH", gmail + "/labels/Label_4", {{"id", "Label_4"}, {"name", "Projects/2025"}});
  EXPECT_EQ(renamed["name"], "Projects/2025");
  const json coloured = ok("PATCH", gmail + "/labels/Label_4",
                           {{"id", "Label_4"}, {"color", {{"textColor", "#434343"}, {"backgroundColor", "#ffffff"}}}});
  EXPECT_EQ(coloured["name"], "Projects/2025") << "a patch that leaves out the name keeps it";
  EXPECT_EQ(coloured["color"]["textColor"], "#434343");
  EXPECT_EQ(coloured["labelListVisibility"], "labelShow");

  // An update replaces the whole label: without a name it is refused, and what it leaves out
  // is cleared.
  const Reply nameless = client().send_json(
      "PUT", gmail + "/labels/Label_4", {{"id", "Label_4"}, {"color", {{"textColor", "#000000"}, {"backgroundColor", "#ffffff"}}}},
      token());
  EXPECT_EQ(nameless.status, 400) << nameless.body;
  const json replaced = ok("PUT", gmail + "/labels/Label_4", {{"id", "Label_4"}, {"name", "Projects/2026"}});
  EXPECT_EQ(replaced["name"], "Projects/2026");
  EXPECT_FALSE(replaced.contains("color")) << replaced.dump();
  EXPECT_FALSE(replaced.contains("labelListVisibility")) << replaced.dump();
  EXPECT_EQ(client().send_json("PUT", gmail + "/labels/INBOX", {{"id", "INBOX"}, {"name", "INBOX"}}, token()).status, 400)
      << "system labels cannot be changed";

  const std::string report = message_id("subject:quarterly");
  ok("POST", gmail + "/messages/" + report + "/modify", {{"addLabelIds", {"Label_4"}}});
  ASSERT_EQ(client().del(gmail + "/labels/Label_4", token()).status, 204);
  EXPECT_FALSE(has(labels_of(report), "Label_4"));
  bool listed = false;
  for (const auto& label : ok(gmail + "/labels").value("labels", json::array())) listed |= label["id"] == "Label_4";
  EXPECT_FALSE(listed);
  EXPECT_EQ(client().del(gmail + "/labels/INBOX", token()).status, 400) << "system labels stay";
}

TEST_F(GmailChangeTest, LabelsListCarriesNoCountersButGetDoes) {
  for (const auto& label : ok(gmail + "/labels").value("labels", json::array())) {
    EXPECT_FALSE(label.contains("messagesTotal")) << label.dump();
  }
  EXPECT_EQ(counts("Label_3"), (Counts{6, 2, 6, 2}));
  EXPECT_EQ(counts("DRAFT"), (Counts{1, 0, 1, 0}));
}

TEST_F(GmailChangeTest, ADeliveredMessageArrivesWithARisingHistoryId) {
  const auto before = profile_history();
  const json delivered = client().control(
      "POST", "/_fake/accounts/alice@example.org/messages",
      {{"raw",
        "From: Carol Jones <carol@example.com>\r\nTo: alice@example.org\r\nSubject: Re: Lunch on Friday?\r\n"
        "In-Reply-To: <lunch-3@example.com>\r\nMessage-ID: <lunch-4@example.com>\r\n\r\nRunning late!\r\n"}});
  EXPECT_GT(std::stoull(delivered["historyId"].get<std::string>()), before);
  EXPECT_EQ(delivered["threadId"], thread_id("subject:lunch")) << "a reply joins its thread";
  EXPECT_TRUE(has(labels_of(delivered["id"]), "UNREAD"));
}

}  // namespace
