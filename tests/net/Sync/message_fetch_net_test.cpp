// The message fetch of the thread-list sync against google-fake: new messages fetched in
// batches of ten, each batch stored in a transaction of its own.
#include "Accounts/StoredAccountNetTest.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <set>

using namespace nova::test;
using nlohmann::json;

namespace {

class MessageFetchNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    account_ = store_account(alice_mail);
    inbox_ = stack().perform_sync([&](nova::data::Transaction& t) {
      const VLMAccount account = account_->account.in(t);
      VLMFolder inbox;
      for (const auto& [label, type] : std::vector<std::pair<std::string, folder_type>>{
               {"INBOX", folder_type::inbox}, {"UNREAD", folder_type::unread}, {"SENT", folder_type::sent}}) {
        VLMFolder folder = VLMFolder::create(t);
        folder.set_gmailLabelId(label);
        folder.set_path(label);
        folder.set_folderType(raw_value(type));
        folder.set_account(account);
        if (label == "INBOX") inbox = folder;
      }
      return VLMFolderShadow::make(inbox);
    });
    observer_ = stack().add_commit_observer([this](const nova::data::CommitInfo& info) {
      std::size_t messages = 0;
      for (const auto& change : info.inserted) messages += change.entity->is_kind_of(VLMMessage::entity());
      if (messages > 0) commits_.push_back(messages);
    });
    client().control("DELETE", "/_fake/requests");
  }
  void TearDown() override {
    stack().remove_commit_observer(observer_);
    StoredAccountNetTest::TearDown();
  }

  // Delivers `n` new messages to alice's Inbox; as list entries.
  std::vector<VLMGmailMessage> deliver(int n) {
    std::vector<VLMGmailMessage> entries;
    for (int i = 0; i < n; ++i) {
      const std::string raw = "From: Sender " + std::to_string(i) + " <sender" + std::to_string(i) +
                              "@example.com>\r\nTo: alice@example.org\r\nSubject: New " + std::to_string(i) +
                              "\r\nMessage-ID: <new-" + std::to_string(i) + "@example.com>\r\n"
                              "Date: Mon, 04 Mar 2024 10:00:00 +0000\r\n\r\nBody " + std::to_string(i) + "\r\n";
      const json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", {{"raw", raw}});
      VLMGmailMessage entry;
      entry.source = gmail_message_source::list_entry;
      entry.id = answer.at("id").get<std::string>();
      entry.thread_id = answer.at("threadId").get<std::string>();
      entries.push_back(entry);
    }
    client().control("DELETE", "/_fake/requests");
    return entries;
  }

  std::shared_ptr<VLMListSyncThreadAddMessagesOperation> fetch(std::vector<VLMGmailMessage> messages) {
    auto op = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
    op->folder_shadow = inbox_;
    op->gmail_messages = std::move(messages);
    run(std::vector{op});
    return op;
  }

  static std::vector<std::string> ids_of(const VLMValueList& list) {
    std::vector<std::string> ids;
    for (const VLMValue& value : list) ids.push_back((*value.get<std::shared_ptr<VLMMessageShadow>>())->gmail_message_id);
    return ids;
  }
  std::size_t stored_messages() {
    return stack().perform_read([](nova::data::Transaction& t) { return t.count(VLMMessage::request()); });
  }
  // The batches the fake received, as their part counts, and whether every part was a
  // messages.get in format full.
  std::vector<int> batches(bool& all_full_gets) {
    std::vector<int> sizes;
    all_full_gets = true;
    for (const json& request : requests()) {
      if (request.value("api_method", "") == "batch") {
        sizes.push_back(request.value("batch_parts", 0));
      } else if (request.contains("batch")) {
        all_full_gets = all_full_gets && request.value("api_method", "") == "gmail.users.messages.get" &&
                        request.value("query", "") == "format=full";
      }
    }
    return sizes;
  }

  std::shared_ptr<VLMAccountShadow> account_;
  std::shared_ptr<VLMFolderShadow> inbox_;
  std::uint64_t observer_ = 0;
  std::vector<std::size_t> commits_;
};

TEST_F(MessageFetchNetTest, TwentyFiveNewMessagesComeInBatchesOfTenTenAndFiveInThreeCommits) {
  const std::vector<VLMGmailMessage> entries = deliver(25);
  const auto op = fetch(entries);
  ASSERT_FALSE(op->error()) << op->error()->text();
  bool full_gets = false;
  EXPECT_EQ(batches(full_gets), (std::vector<int>{10, 10, 5}));
  EXPECT_TRUE(full_gets);
  EXPECT_EQ(commits_, (std::vector<std::size_t>{10, 10, 5}));
  EXPECT_EQ(stored_messages(), 25u);

  // Bunch by bunch: each bunch's messages before the next one's.
  const std::vector<std::string> stored = ids_of(*op->typed_result());
  ASSERT_EQ(stored.size(), 25u);
  for (std::size_t first = 0; first < 25; first += 10) {
    std::set<std::string> expected, got;
    for (std::size_t i = first; i < std::min<std::size_t>(first + 10, 25); ++i) {
      expected.insert(*entries[i].id);
      got.insert(stored[i]);
    }
    EXPECT_EQ(got, expected) << "bunch from " << first;
  }
  stack().perform_read([&](nova::data::Transaction& t) {
    const VLMMessage m = VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == *entries[0].id));
    ASSERT_TRUE(m);
    EXPECT_EQ(m.subject(), "New 0");
    EXPECT_EQ(m.unread(), 1);  // delivered to INBOX and UNREAD
    EXPECT_EQ(m.folders_count(), 2u);
  });

  // Met again (another sync stored them meanwhile): updated, not built twice.
  const auto again = fetch(entries);
  ASSERT_FALSE(again->error());
  EXPECT_EQ(again->typed_result()->size(), 25u);
  EXPECT_EQ(stored_messages(), 25u);
}

TEST_F(MessageFetchNetTest, AMessageGoneFromTheServerIsLoggedAndTheOthersAreStored) {
  const std::vector<VLMGmailMessage> entries = deliver(25);
  client().control("POST", "/_fake/faults",
                   {{"method", "GET"}, {"path", "/gmail/v1/users/me/messages/" + *entries[13].id}, {"scope", "part"},
                    {"status", 404}, {"count", -1}});
  LogCapture logs;
  const auto op = fetch(entries);
  ASSERT_FALSE(op->error()) << op->error()->text();
  EXPECT_EQ(op->typed_result()->size(), 24u);
  EXPECT_EQ(stored_messages(), 24u);
  const std::string text = logs.text();
  const std::string warning = "VLMListSyncThreadParseMessagesOperation batch error";
  EXPECT_NE(text.find(warning), std::string::npos);
  EXPECT_EQ(text.find(warning), text.rfind(warning));
  EXPECT_NE(text.find("collect_batch_errors batch error "), std::string::npos);
}

TEST_F(MessageFetchNetTest, AnEmptyListSendsNothing) {
  const auto op = fetch({});
  ASSERT_FALSE(op->error());
  EXPECT_TRUE(op->typed_result()->empty());
  EXPECT_TRUE(requests().empty());
}

TEST_F(MessageFetchNetTest, AFailedBatchFailsTheFetchAndStoresNothingOfIt) {
  const std::vector<VLMGmailMessage> entries = deliver(5);
  client().control("POST", "/_fake/faults", {{"path", "/batch/gmail/v1"}, {"scope", "call"}, {"status", 403}, {"count", -1}});
  const auto op = fetch(entries);
  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 403);
  EXPECT_FALSE(op->result().has_value());
  EXPECT_EQ(stored_messages(), 0u);
}

}  // namespace
