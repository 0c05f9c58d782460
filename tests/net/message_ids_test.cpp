// Message ids: they grow in the order mail arrives, whatever its dates, as Gmail's do, and a
// thread's id is the id of its first message; a seed can ask for ids worked out from the dates.
#include "support/FakeProcess.h"
#include "support/FakeTest.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <fstream>
#include <map>

using namespace nova::test;
using nlohmann::json;

namespace {

class MessageIdTest : public FakeTest {
 protected:
  void TearDown() override { client().control("POST", "/_fake/seed", {{"dir", fixture("google-fake-mailbox").string()}}); }

  // The imported-mail seed, its accounts given `messageIds` when set; loaded.
  void seed_imported_mail(const std::optional<std::string>& message_ids = std::nullopt) {
    const std::filesystem::path from = fixture("imported-mailbox");
    std::filesystem::copy(from / "messages", seed_.path() / "messages",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    json manifest = json::parse(std::ifstream(from / "manifest.json"));
    if (message_ids)
      for (auto& account : manifest["accounts"]) account["messageIds"] = *message_ids;
    std::ofstream(seed_.path() / "manifest.json") << manifest.dump();
    client().control("POST", "/_fake/seed", {{"dir", seed_.path().string()}});
    alice_token_ = client().token_for(alice_mail);
  }
  // Subject → (message id, thread id, internal date) of every message of alice's.
  struct Listed {
    std::string id, thread_id;
    std::int64_t date = 0;
  };
  std::map<std::string, Listed> by_subject() {
    std::map<std::string, Listed> found;
    for (const auto& item : call(gmail + "/messages?maxResults=500").value("messages", json::array())) {
      const json message =
          call(gmail + "/messages/" + item["id"].get<std::string>() + "?format=metadata&metadataHeaders=Subject");
      found[message["payload"]["headers"][0]["value"].get<std::string>()] = {
          message["id"], message["threadId"], std::stoll(message["internalDate"].get<std::string>())};
    }
    return found;
  }
  json call(const std::string& path) {
    const Reply reply = client().get(path, alice_token_);
    EXPECT_EQ(reply.status, 200) << path << ": " << reply.body;
    return reply.json;
  }
  // Ids compare as the numbers they write in hexadecimal.
  static std::uint64_t number(const std::string& id) { return std::stoull(id, nullptr, 16); }

  std::string alice_token_;

 private:
  ScratchFolder seed_;
};

TEST_F(MessageIdTest, ImportedMailHasOldDatesAndTheNewestIdsUnlessTheSeedAsksForDateIds) {
  const struct {
    std::optional<std::string> message_ids;
    bool imported_above;  // the imported mail's ids above those of the newer mail
  } cases[] = {{std::nullopt, true}, {"arrival", true}, {"date", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message_ids.value_or("default"));
    seed_imported_mail(c.message_ids);
    const auto listed = by_subject();
    ASSERT_EQ(listed.size(), 5u);
    const Listed& agenda_reply = listed.at("Re: Agenda for Tuesday");
    for (const char* old : {"Trip to the coast", "Re: Trip to the coast", "Your order has shipped"}) {
      EXPECT_LT(listed.at(old).date, agenda_reply.date) << old;
      EXPECT_EQ(number(listed.at(old).id) > number(agenda_reply.id), c.imported_above) << old;
    }
    // A thread's id is its first message's, and the lists stay in date order.
    EXPECT_EQ(listed.at("Re: Trip to the coast").thread_id, listed.at("Trip to the coast").id);
    EXPECT_EQ(agenda_reply.thread_id, listed.at("Agenda for Tuesday").id);
    std::vector<std::string> threads;
    for (const auto& item : call(gmail + "/threads?labelIds=INBOX").value("threads", json::array()))
      threads.push_back(item["id"]);
    EXPECT_EQ(threads, (std::vector<std::string>{agenda_reply.thread_id, listed.at("Your order has shipped").id,
                                                  listed.at("Trip to the coast").id}));
  }
}

TEST_F(MessageIdTest, MailDeliveredOrGeneratedLaterHasGreaterIdsWhateverItsDates) {
  seed_imported_mail();
  std::uint64_t greatest = 0;
  for (const auto& [subject, listed] : by_subject()) greatest = std::max(greatest, number(listed.id));

  const json delivered = client().control(
      "POST", "/_fake/accounts/" + alice_mail + "/messages",
      {{"raw", "From: Carol <carol@example.com>\r\nTo: alice@example.org\r\nSubject: From 1999\r\n\r\nOld.\r\n"},
       {"internalDate", 915148800000}});
  EXPECT_GT(number(delivered["id"]), greatest);
  EXPECT_EQ(delivered["threadId"], delivered["id"]);
  greatest = number(delivered["id"]);

  // Generated mail comes in oldest first: its ids follow its dates, above everything before it.
  const json made = client().control("POST", "/_fake/accounts/" + alice_mail + "/generate",
                                     {{"threads", 20}, {"messages_per_thread", 2}, {"span_seconds", 3600}});
  std::vector<std::pair<std::int64_t, std::uint64_t>> dated;  // (date, id)
  for (const auto& thread : made["threads"]) {
    EXPECT_EQ(thread["id"], thread["messages"][0]);
    for (const auto& id : thread["messages"]) {
      EXPECT_GT(number(id), greatest);
      dated.emplace_back(std::stoll(call(gmail + "/messages/" + id.get<std::string>() + "?format=minimal")["internalDate"]
                                        .get<std::string>()),
                         number(id));
    }
  }
  std::sort(dated.begin(), dated.end());
  for (std::size_t i = 1; i < dated.size(); ++i) EXPECT_LT(dated[i - 1].second, dated[i].second) << i;
}

}  // namespace
