// The base of the thread-list sync tests: google-fake seeded with an empty mailbox for alice
// (threads come from its generator or are delivered one by one), alice's account stored with
// folders for the labels the tests use, and readers of the store and of the request log.
#pragma once

#include "Accounts/StoredAccountNetTest.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "Sync/ListSync/VLMListSyncThreadOperation.h"
#include "support/TestFolders.h"

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace nova::test {

class ThreadListSyncNetTest : public StoredAccountNetTest {
 protected:
  void SetUp() override {
    StoredAccountNetTest::SetUp();
    std::ofstream(seed_ / "manifest.json") << R"({"accounts": [{"email": "alice@example.org", "name": "Alice Example"}]})";
    client().control("POST", "/_fake/seed", {{"dir", seed_.path().string()}});
    account_ = store_account(alice_mail);
    stack().perform_sync([&](nova::data::Transaction& t) {
      const VLMAccount account = account_->account.in(t);
      for (const auto& [label, type] : std::vector<std::pair<std::string, folder_type>>{
               {"INBOX", folder_type::inbox}, {"UNREAD", folder_type::unread}, {"SENT", folder_type::sent},
               {"STARRED", folder_type::starred}, {"ALL MAIL", folder_type::all_mail}}) {
        VLMFolder folder = VLMFolder::create(t);
        folder.set_gmailLabelId(label);
        folder.set_path(label);
        folder.set_name(label);
        folder.set_folderType(raw_value(type));
        folder.set_gmailMessagesTotal(1000);  // as the counters step left them: the label holds mail
        folder.set_account(account);
      }
    });
  }
  void TearDown() override {
    client().control("POST", "/_fake/seed", {{"dir", fixture("google-fake-mailbox").string()}});
    StoredAccountNetTest::TearDown();
  }

  // Generated threads in alice's mailbox: their ids (newest message last in each).
  struct Thread {
    std::string id;
    std::vector<std::string> messages;
  };
  std::vector<Thread> generate(int threads, int per_thread = 1, std::int64_t span_seconds = 86400, int seed = 1,
                               std::vector<std::string> labels = {"INBOX", "UNREAD"}) {
    const nlohmann::json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/generate",
                                                   {{"threads", threads}, {"messages_per_thread", per_thread},
                                                    {"labels", labels}, {"span_seconds", span_seconds}, {"seed", seed}});
    std::vector<Thread> made;
    for (const auto& thread : answer.at("threads"))
      made.push_back({thread.at("id").get<std::string>(), thread.at("messages").get<std::vector<std::string>>()});
    return made;
  }
  // A new message delivered into a thread (or a thread of its own); its id.
  std::string deliver(const std::optional<std::string>& thread_id, const std::string& subject,
                      std::vector<std::string> labels = {"INBOX", "UNREAD"}) {
    nlohmann::json body = {{"raw", "From: Carol <carol@example.com>\r\nTo: alice@example.org\r\nSubject: " + subject +
                                       "\r\n\r\nHello\r\n"},
                           {"labelIds", labels}};
    if (thread_id) body["threadId"] = *thread_id;
    return client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", body).at("id").get<std::string>();
  }
  // A label change made by another client.
  void modify(const std::string& kind, const std::string& id, std::vector<std::string> add,
              std::vector<std::string> remove) {
    const Reply reply = client().send_json("POST", gmail + "/" + kind + "/" + id + "/modify",
                                           {{"addLabelIds", add}, {"removeLabelIds", remove}}, client().token_for(alice_mail));
    ASSERT_EQ(reply.status, 200) << reply.body;
  }

  // The folder's snapshot as the single-folder chain hands it to the sync: its oldest and
  // newest stored message dates from its sort rows (absent without rows).
  std::shared_ptr<VLMFolderShadow> folder_shadow(const std::string& label_id) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      const VLMFolder folder = VLMFolder::fetch_one(
          t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == label_id));
      auto shadow = VLMFolderShadow::make(folder);
      for (const VLMThreadSort& row : VLMThreadSort::fetch(t, VLMThreadSort::request().where(nova::data::Key("folder") == folder))) {
        const auto date = row.internal_date();
        if (!date) continue;
        if (!shadow->max_message_date || *date > *shadow->max_message_date) shadow->max_message_date = date;
        if (!shadow->min_message_date || *date < *shadow->min_message_date) shadow->min_message_date = date;
      }
      return shadow;
    });
  }
  std::shared_ptr<VLMListSyncThreadOperation> sync(const std::string& label_id = "INBOX", bool load_more = false) {
    client().control("DELETE", "/_fake/requests");
    auto op = std::make_shared<VLMListSyncThreadOperation>();
    op->folder_shadow = folder_shadow(label_id);
    op->load_more = load_more;
    run(std::vector{op});
    return op;
  }
  void set_messages_total(const std::string& label_id, std::int64_t total) {
    stack().perform_sync([&](nova::data::Transaction& t) {
      VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == label_id))
          .set_gmailMessagesTotal(total);
    });
  }

  // The stored folder of a label, and the Gmail thread of a message as google-fake holds it.
  VLMShadowRef<VLMFolder> folder(const std::string& label_id) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      return VLMShadowRef<VLMFolder>(
          VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == label_id)));
    });
  }
  std::string thread_of(const std::string& message_id) {
    const Reply reply = client().get(gmail + "/messages/" + message_id, client().token_for(alice_mail));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json.value("threadId", std::string());
  }

  // The Gmail message ids of the folder's messages.
  std::set<std::string> in_folder(const std::string& label_id) {
    return stack().perform_read([&](nova::data::Transaction& t) {
      std::set<std::string> ids;
      const VLMFolder folder = VLMFolder::fetch_one(t, VLMFolder::request().where(nova::data::Key("gmailLabelId") == label_id));
      for (const VLMMessage& message : folder.messages()) ids.insert(message.gmailMessageId().value_or(""));
      return ids;
    });
  }
  std::size_t stored_messages() {
    return stack().perform_read([](nova::data::Transaction& t) { return t.count(VLMMessage::request()); });
  }

  std::shared_ptr<VLMAccountShadow> account_;

 private:
  ScratchFolder seed_;
};

}  // namespace nova::test
