// Mail imported into Gmail with old dates has newer ids than the mail around it: refreshing a
// folder against google-fake keeps such mail in its folders and listed there.
#include "Store/Accounts/VLMAccountUtility.h"
#include "Sync/Refresh/VLMMultiRefreshFolderOperation.h"
#include "SyncNetTest.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace nova::test;
using nlohmann::json;

namespace {

constexpr const char* imported_label = "Label_1";  // old-mail@example.net

class ImportedMailRefreshNetTest : public SyncNetTest {
 protected:
  // The imported-mail seed with a busy inbox: 230 more messages, one an hour over the ten days
  // before the seed's own mail, all arrived before the import.
  void SetUp() override {
    SyncNetTest::SetUp();
    const std::filesystem::path from = fixture("imported-mailbox");
    std::filesystem::copy(from / "messages", seed_.path() / "messages");
    json manifest = json::parse(std::ifstream(from / "manifest.json"));
    json& messages = manifest["accounts"][0]["messages"];
    const std::int64_t first_ms = 1708646400000;  // 2024-02-23T00:00:00Z
    for (int i = 0; i < 230; ++i) {
      const std::string name = "messages/busy-" + std::to_string(i) + ".eml";
      std::ofstream(seed_.path() / name) << "From: Sender " << i << " <sender" << i
                                         << "@example.com>\r\nTo: alice@example.org\r\nSubject: Busy " << i
                                         << "\r\nMessage-ID: <busy-" << i << "@example.com>\r\n\r\nHello.\r\n";
      messages.push_back({{"file", name}, {"labels", {"INBOX"}}, {"internalDate", first_ms + i * 3'600'000LL}});
    }
    std::ofstream(seed_.path() / "manifest.json") << manifest.dump();
    client().control("POST", "/_fake/seed", {{"dir", seed_.path().string()}});
    alice = store_account(alice_mail);
    list_folders(alice);
    for (const auto& item : client().control("GET", "/_fake/accounts").at("accounts")) ASSERT_EQ(item["threadsTotal"], 233);
    const Reply listed = client().get(gmail + "/messages?labelIds=" + std::string(imported_label), client().token_for(alice_mail));
    for (const auto& message : listed.json.at("messages")) imported.push_back(message.at("id"));
    ASSERT_EQ(imported.size(), 3u);
  }
  void TearDown() override {
    client().control("POST", "/_fake/seed", {{"dir", fixture("google-fake-mailbox").string()}});
    SyncNetTest::TearDown();
  }

  // The refresh of one of alice's folders, as the cycle runs it: counters, dates, thread list.
  void refresh(const std::string& label_id) {
    const VLMFolderRef folder = with_folder(alice, label_id, [](const VLMFolder& f) { return VLMFolderRef(f); });
    auto op = std::make_shared<VLMMultiRefreshFolderOperation>();
    op->multiple_refresh_info = VLMMultipleRefreshInfo::of_folder(folder);
    run(std::vector{op});
    ASSERT_FALSE(op->error()) << op->error()->text();
  }
  // The Gmail ids of the folder's messages, and of the threads its list shows.
  struct Held {
    std::set<std::string> messages, listed_threads;
  };
  Held held(const std::string& label_id) {
    return with_folder(alice, label_id, [](const VLMFolder& folder) {
      Held found;
      for (const VLMMessage& message : folder.messages()) found.messages.insert(message.gmailMessageId().value_or(""));
      for (const VLMThreadSort& row : folder.sort_threads())
        if (row.action_removed() == 0 && row.thread()) found.listed_threads.insert(row.thread().gmailThreadId().value_or(""));
      return found;
    });
  }
  std::string thread_of(const std::string& message_id) {
    return client().get(gmail + "/messages/" + message_id + "?format=minimal", client().token_for(alice_mail))
        .json.at("threadId");
  }
  void expect_imported_mail_in(const std::string& label_id) {
    SCOPED_TRACE(label_id);
    const Held folder = held(label_id);
    for (const std::string& id : imported) {
      EXPECT_TRUE(folder.messages.count(id)) << id;
      EXPECT_TRUE(folder.listed_threads.count(thread_of(id))) << id;
    }
  }

  std::vector<std::string> imported;  // the imported messages' ids

 private:
  ScratchFolder seed_;
};

TEST_F(ImportedMailRefreshNetTest, RefreshingTheInboxKeepsOldDatedImportedMailInItsFolders) {
  // The import's label is small: one page brings its mail in, Inbox included.
  refresh(imported_label);
  expect_imported_mail_in(imported_label);
  expect_imported_mail_in("INBOX");

  // The first refresh of the Inbox reads all of it (its newest stored mail is the import's, years
  // old); the next one reads two pages of 100 and stops there, long before the old dates.
  for (int pass = 1; pass <= 2; ++pass) {
    SCOPED_TRACE("inbox refresh " + std::to_string(pass));
    refresh("INBOX");
    expect_imported_mail_in("INBOX");
    expect_imported_mail_in(imported_label);
  }
  EXPECT_EQ(held("INBOX").listed_threads.size(), 233u);
}

}  // namespace
