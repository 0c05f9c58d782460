// The sample mailbox that the demo starts with: it loads, and every message in it answers in
// Gmail's shape.
#include "support/FakeTest.h"

#include <set>

using namespace nova::test;
using nlohmann::json;

namespace {

// Works on the first account only: lists its messages, fetches each one in full, then checks
// drafts, aliases, labels, events and contacts with the same token.
TEST(SampleMailbox, EveryMessageAnswersInGmailsShape) {
  FakeProcess fake(fixture("sample-mailbox"));
  GoogleClient client(fake.host(), fake.port());
  const json accounts = client.control("GET", "/_fake/accounts")["accounts"];
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_GE(accounts[0]["messagesTotal"].get<int>(), 30);

  const std::string token = client.token_for(accounts[0]["email"]);
  // Spam and trash are asked for because a plain listing leaves them out. Only this one page is
  // read, so a sample of more than 500 messages would not be covered completely.
  const json list = client.get(gmail + "/messages?maxResults=500&includeSpamTrash=true", token).json;
  std::set<std::string> threads;
  for (const auto& item : list["messages"]) {
    const std::string id = item["id"];
    // Adds the message id to each failure inside the loop, which otherwise would not tell which
    // message was at fault.
    SCOPED_TRACE(id);
    const json message = client.get(gmail + "/messages/" + id + "?format=full", token).json;
    expect_shape(DiscoveryChecker::gmail(), "gmail.users.messages.get", message,
                 {"id", "threadId", "labelIds", "snippet", "historyId", "internalDate", "sizeEstimate",
                  "payload.mimeType", "payload.headers[].name", "payload.headers[].value", "payload.body.size"});
    EXPECT_FALSE(message["snippet"].get<std::string>().empty());
    threads.insert(message["threadId"].get<std::string>());
  }
  // Fewer distinct threads than messages means that at least two messages share one. It also fails
  // for an empty list, since 0 < 0 is false, so the loop above cannot pass by checking nothing.
  EXPECT_LT(threads.size(), list["messages"].size()) << "the sample has conversations";

  const json drafts = client.get(gmail + "/drafts", token).json;
  EXPECT_EQ(drafts["drafts"].size(), 2u);
  const json send_as = client.get(gmail + "/settings/sendAs", token).json;
  EXPECT_EQ(send_as["sendAs"].size(), 2u) << "the account and its alias";
  int user_labels = 0;
  const json labels = client.get(gmail + "/labels", token).json;
  // The list mixes system and user labels, so only those of type "user" are counted.
  for (const auto& label : labels["labels"]) user_labels += label["type"] == "user" ? 1 : 0;
  EXPECT_GE(user_labels, 5);
  // Looks the event up by its iCalendar UID, the id that ties an invitation mail to its calendar
  // entry. The limit of 10 leaves room for a duplicate to show up as a wrong count.
  const json events =
      client
          .get("/calendar/v3/calendars/primary/events?iCalUID=" + url_encode("design-review-2025-03-13@example.com") +
                   "&maxResults=10",
               token)
          .json;
  EXPECT_EQ(events["items"].size(), 1u) << "the invitation in the mailbox has its event";
  EXPECT_FALSE(client.get("/m8/feeds/contacts/default/full?alt=json&v=3.0&max-results=1000000", token)
                   .json["feed"]["entry"]
                   .empty());
}

}  // namespace
