// Listing: paging with nextPageToken, the minimal format, and the search operators.
#include "support/FakeTest.h"

#include <chrono>
#include <set>

using namespace nova::test;
using nlohmann::json;

namespace {

// Two helpers turn list answers into plain containers. list_ids keeps the server's order and any
// repeats, for tests of order and count; subjects drops both, for tests of which mail a query
// finds.
class GmailListTest : public FakeTest {
 protected:
  // The kind serves twice, as the last path segment and as the key of the array in the answer. An
  // absent key reads as an empty array, since an empty list leaves its key out. The query goes
  // into the URL as it stands, so a caller must encode it first, and a nextPageToken is ignored:
  // the ids are those of one page.
  std::vector<std::string> list_ids(const std::string& kind, const std::string& query) {
    const json body = ok(gmail + "/" + kind + "?" + query);
    std::vector<std::string> ids;
    for (const auto& item : body.value(kind, json::array())) ids.push_back(item["id"]);
    return ids;
  }
  // A list answer is used only for its ids, so each match costs a second request for its Subject.
  // No page token is followed, which limits a query to one page of up to 500 matches. Messages
  // that share a subject merge in the set: a sent reply and a draft reply both titled "Re: Lunch
  // on Friday?" count once.
  std::set<std::string> subjects(const std::string& q, bool include_spam_trash = false) {
    std::set<std::string> found;
    std::string path = gmail + "/messages?maxResults=500&q=" + url_encode(q);
    if (include_spam_trash) path += "&includeSpamTrash=true";
    for (const auto& item : ok(path).value("messages", json::array())) {
      const json message =
          ok(gmail + "/messages/" + item["id"].get<std::string>() + "?format=metadata&metadataHeaders=Subject");
      // Taking headers[0] works because the request names Subject as the only metadata header.
      found.insert(message["payload"]["headers"][0]["value"].get<std::string>());
    }
    return found;
  }
};

TEST_F(GmailListTest, ThreadsListPagesThroughALabelUntilTheLastPage) {
  std::vector<std::string> seen;
  std::string token;
  int pages = 0;
  // An empty token means "first page" on the way in and "no more pages" on the way out, so the
  // loop must test it after the request and not before.
  do {
    std::string path = gmail + "/threads?labelIds=Label_3&maxResults=4";
    if (!token.empty()) path += "&pageToken=" + url_encode(token);
    const json page = ok(path);
    ++pages;
    // The estimate counts all the matches and not those of the page, so it stays 6 on the short
    // last page too.
    EXPECT_EQ(page["resultSizeEstimate"], 6);
    for (const auto& thread : page["threads"]) seen.push_back(thread["id"]);
    EXPECT_LE(page["threads"].size(), 4u);
    token = page.value("nextPageToken", "");
    // Ends the test if the server keeps handing out tokens, which would otherwise loop forever.
    ASSERT_LT(pages, 10);
  } while (!token.empty());
  // Six threads at four a page come as 4 and then 2.
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 6u) << "no thread twice";
  // list_ids sends no maxResults here and gets all six in one page, which gives the order the
  // joined pages must repeat.
  EXPECT_EQ(seen, list_ids("threads", "labelIds=Label_3")) << "pages follow the one-page order, newest first";
}

TEST_F(GmailListTest, MessagesListPagesTheSameWay) {
  const json first = ok(gmail + "/messages?labelIds=INBOX&maxResults=5");
  ASSERT_EQ(first["messages"].size(), 5u);
  ASSERT_TRUE(first.contains("nextPageToken"));
  const json second =
      ok(gmail + "/messages?labelIds=INBOX&maxResults=5&pageToken=" + first["nextPageToken"].get<std::string>());
  // No token on the second page means that INBOX holds at most ten messages. Adding more inbox
  // mail to the fixture can break this test.
  EXPECT_FALSE(second.contains("nextPageToken"));
  EXPECT_EQ(first["messages"].size() + second["messages"].size(), first["resultSizeEstimate"].get<std::size_t>());
}

// With no match the key is absent, not an empty array. Code that reads lists has to allow for
// that, as list_ids and subjects do with a default.
TEST_F(GmailListTest, AnEmptyListLeavesOutItsItems) {
  const json body = ok(gmail + "/threads?q=" + url_encode("subject:nothing-like-this"));
  EXPECT_FALSE(body.contains("threads"));
  EXPECT_EQ(body["resultSizeEstimate"], 0);
}

TEST_F(GmailListTest, FormatMinimalCarriesNoHeadersOrBodies) {
  const json thread = ok(gmail + "/threads/" + thread_id("subject:lunch") + "?format=minimal");
  ASSERT_EQ(thread["messages"].size(), 4u) << "three messages and the draft reply";
  for (const auto& message : thread["messages"]) {
    EXPECT_FALSE(message.contains("payload"));
    EXPECT_FALSE(message.contains("raw"));
    for (const char* field : {"id", "threadId", "labelIds", "snippet", "historyId", "internalDate", "sizeEstimate"}) {
      EXPECT_TRUE(message.contains(field)) << field;
    }
  }
  const json message = ok(gmail + "/messages/" + message_id("subject:quarterly") + "?format=minimal");
  EXPECT_FALSE(message.contains("payload"));
}

// internalDate is a string of milliseconds, hence the stoll. Both checks allow equal dates, so
// messages of the same millisecond may come in either order.
TEST_F(GmailListTest, ThreadsOfAThreadComeOldestFirstAndListsNewestFirst) {
  const json thread = ok(gmail + "/threads/" + thread_id("subject:lunch") + "?format=minimal");
  std::int64_t last = 0;
  for (const auto& message : thread["messages"]) {
    const auto date = std::stoll(message["internalDate"].get<std::string>());
    EXPECT_GE(date, last);
    last = date;
  }
  // The largest value lets the first, newest message pass the check, as the 0 above does for the
  // oldest.
  std::int64_t previous = INT64_MAX;
  for (const auto& id : list_ids("messages", "labelIds=INBOX")) {
    const auto date = std::stoll(ok(gmail + "/messages/" + id + "?format=minimal")["internalDate"].get<std::string>());
    EXPECT_LE(date, previous);
    previous = date;
  }
}

TEST_F(GmailListTest, QueryOperatorsFilterAsDocumented) {
  struct Case {
    std::string q;
    std::set<std::string> subjects;
    bool include_spam_trash = false;
  };
  const std::set<std::string> receipts = {"Receipt #1001", "Receipt #1002",
                                          "Receipt #1003", "Receipt #1004",
                                          "Receipt #1005", "30 plaintext + (HTML + embedded image) + attachment"};
  // Each row must match its set exactly, so a subject too many fails as well as one too few. Terms
  // side by side must all hold: from:carol finds three subjects, and adding subject:kickoff leaves
  // one. Words match in any order, but a quoted phrase keeps its order, so budget schedule finds
  // the proposal and "schedule budget" finds nothing. Brackets group an OR: with is:unread after
  // them, only one of the two subjects stays.
  const std::vector<Case> cases = {
      {"from:carol@example.com", {"Lunch on Friday?", "Re: Lunch on Friday?", "Invitation: Project kickoff"}},
      {"from:carol subject:kickoff", {"Invitation: Project kickoff"}},
      {"to:bob", {}},
      {"to:carol", {"Re: Lunch on Friday?", "Quarterly report"}},  // the reply and the draft, the Cc of the report
      {"subject:\"lunch on friday\" -in:draft", {"Lunch on Friday?", "Re: Lunch on Friday?"}},
      {"in:inbox is:unread", {"Re: Lunch on Friday?", "Café crème", "Invitation: Project kickoff"}},
      {"is:starred", {"Tips <&> tricks"}},
      {"label:receipts", receipts},
      {"label:work-clients", {"Proposal for the new project"}},
      {"label:Work", {"Quarterly report"}},
      {"in:sent", {"Re: Lunch on Friday?"}},
      {"in:drafts", {"Re: Lunch on Friday?"}},
      {"in:spam", {"You won a prize"}},
      {"in:trash", {"Old newsletter"}},
      {"prize", {}},  // spam is left out unless asked for
      {"prize", {"You won a prize"}, true},
      {"after:2024/03/03 before:2024/03/04", {"Tips <&> tricks", "Café crème"}},
      {"after:1709538000", {"Proposal for the new project", "Invitation: Project kickoff"}},  // 2024-03-04 07:40 UTC
      {"before:2024-01-03 label:receipts",
       {"Receipt #1001", "Receipt #1002", "30 plaintext + (HTML + embedded image) + attachment"}},
      {"rfc822msgid:report@example.net", {"Quarterly report"}},
      {"rfc822msgid:<cafe@example.com>", {"Café crème"}},
      {"café", {"Café crème"}},
      {"h\xC3\xA4h\xC3\xA4", {"30 plaintext + (HTML + embedded image) + attachment"}},
      {"budget schedule", {"Proposal for the new project"}},
      {"\"schedule budget\"", {}},
      {"has:attachment label:work", {"Quarterly report"}},
      {"from:shop -is:unread", {"Receipt #1001", "Receipt #1003", "Receipt #1005"}},
      {"from:elodie OR from:news", {"Café crème", "Tips <&> tricks"}},
      {"(from:elodie OR from:news) is:unread", {"Café crème"}},
      {"category:promotions", {"Tips <&> tricks"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.q);
    // The rows share one mailbox and only read it, so their order is free.
    EXPECT_EQ(subjects(c.q, c.include_spam_trash), c.subjects);
  }
}

TEST_F(GmailListTest, LabelIdsAndSpamTrashFilterLists) {
  // Repeated labelIds narrow the list: a message must carry both labels. The three are the unread
  // inbox mail that in:inbox is:unread finds in the table above.
  EXPECT_EQ(list_ids("messages", "labelIds=INBOX&labelIds=UNREAD").size(), 3u);
  EXPECT_EQ(list_ids("messages", "labelIds=SPAM").size(), 1u) << "naming SPAM lists it without includeSpamTrash";
  const auto all = list_ids("messages", "maxResults=500").size();
  // The two extra messages are the one in spam and the one in trash.
  EXPECT_EQ(list_ids("messages", "maxResults=500&includeSpamTrash=true").size(), all + 2);
}

}  // namespace

namespace {

TEST_F(GmailListTest, GeneratedThreadsAreListedWithTheirLabelsAndDatesInTheSpan) {
  // Only the seed varies between calls, so two answers can be compared thread by thread.
  const auto generate = [&](int seed) {
    return client().control("POST", "/_fake/accounts/" + bob_mail + "/generate",
                            {{"threads", 30}, {"messages_per_thread", 3}, {"labels", {"INBOX", "STARRED"}},
                             {"span_seconds", 3600}, {"seed", seed}});
  };
  // Taken before the mail is generated, so it gives a lower bound for the dates: none may be older
  // than this moment less the 3600-second span, with one second of slack.
  const auto before_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  const json made = generate(5);
  ASSERT_EQ(made["threads"].size(), 30u);
  // The mail is generated in bob's mailbox, while token() belongs to alice, so each read below
  // passes bob's token.
  const std::string bob = client().token_for(bob_mail);
  const json first = made["threads"][0];
  const Reply thread = client().get(gmail + "/threads/" + first["id"].get<std::string>() + "?format=full", bob);
  ASSERT_EQ(thread.status, 200) << thread.body;
  ASSERT_EQ(thread.json["messages"].size(), 3u);
  std::int64_t previous = 0;
  for (const auto& message : thread.json["messages"]) {
    EXPECT_EQ(message["labelIds"], json({"INBOX", "STARRED"}));
    const std::int64_t date = std::stoll(message["internalDate"].get<std::string>());
    EXPECT_GE(date, previous);  // oldest first, as the thread's ids are
    EXPECT_GT(date, before_ms - 3600 * 1000 - 1000);
    previous = date;
    // Format full carries every header, so To has to be searched for. If it is absent the string
    // stays empty and the comparison fails.
    std::string to;
    for (const auto& header : message["payload"]["headers"])
      if (header["name"] == "To") to = header["value"];
    EXPECT_EQ(to, "alice@example.org, bob@example.net");
  }
  std::vector<std::string> ids;
  for (const auto& id : first["messages"]) ids.push_back(id);
  std::vector<std::string> listed;
  for (const auto& message : thread.json["messages"]) listed.push_back(message["id"]);
  // The generator's answer and the thread itself must give the same ids in the same order.
  EXPECT_EQ(listed, ids);

  const Reply starred = client().get(gmail + "/threads?labelIds=STARRED&maxResults=500", bob);
  // At least 30 and not exactly 30, as bob may have other starred threads.
  EXPECT_GE(starred.json["threads"].size(), 30u);
  // The same seed draws the same dates: the same gaps between a thread's messages.
  const auto gaps = [&](const json& made_thread) {
    // Absolute dates move with the clock between two runs, so only the differences are compared.
    // Dates of 1000, 1600 and 1900 give {600, 300}. Three messages are needed, or the indexes run
    // past the end.
    const Reply answer = client().get(gmail + "/threads/" + made_thread["id"].get<std::string>() + "?format=minimal", bob);
    std::vector<std::int64_t> dates;
    for (const auto& message : answer.json["messages"]) dates.push_back(std::stoll(message["internalDate"].get<std::string>()));
    return std::vector<std::int64_t>{dates[1] - dates[0], dates[2] - dates[1]};
  };
  const json again = generate(5);
  EXPECT_EQ(gaps(again["threads"][7]), gaps(made["threads"][7]));
  // control throws when the server refuses a request, here for a label the account does not have.
  EXPECT_THROW(client().control("POST", "/_fake/accounts/" + bob_mail + "/generate", {{"labels", {"NO_SUCH"}}, {"threads", 1}}),
               std::runtime_error);
}

TEST_F(GmailListTest, GeneratedBodiesTakeASizeFromTheRangeAsked) {
  const json made = client().control("POST", "/_fake/accounts/" + bob_mail + "/generate",
                                     {{"threads", 20}, {"body_bytes", {2048, 4096}}});
  const std::string bob = client().token_for(bob_mail);
  for (const auto& thread : made["threads"]) {
    const std::string id = thread["messages"][0].get<std::string>();
    const Reply message = client().get(gmail + "/messages/" + id + "?format=raw", bob);
    ASSERT_EQ(message.status, 200) << message.body;
    const std::string raw = message.json["raw"].get<std::string>();
    // base64url of the whole message: the body alone is 2 to 4 kB, the headers a few hundred bytes.
    EXPECT_GT(raw.size() * 3 / 4, 2048u) << id;
    // Four base64 characters carry three bytes, so 4000 characters stand for 3000 bytes. The extra
    // 1024 leaves room for the headers on top of the largest body.
    EXPECT_LT(raw.size() * 3 / 4, 4096u + 1024u) << id;
  }
  // One bound alone, a low above the high, a negative low, and a high of 2 << 20, which is 2097152
  // bytes, must each be refused.
  for (const json& bad : {json{2048}, json{4096, 2048}, json{-1, 10}, json{0, 2 << 20}}) {
    SCOPED_TRACE(bad.dump());
    EXPECT_THROW(client().control("POST", "/_fake/accounts/" + bob_mail + "/generate", {{"threads", 1}, {"body_bytes", bad}}),
                 std::runtime_error);
  }
}

}  // namespace
