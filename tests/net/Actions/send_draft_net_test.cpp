// Sending a draft end to end against google-fake: the hold of 5 seconds on a manual clock, the
// banner's notifications in order, the send and what it leaves in the store, a cancel during
// the hold, a failed send, the ranking of a reply's contacts.
#include "ActionNetTest.h"
#include "Actions/Operations/VLMActionSendDraftOperation.h"
#include "Actions/Run/VLMActionOperationRegistry.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Preferences/VLMPreferenceData.h"
#include "Platform/Dispatch/Clock.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Platform/System/EventsClient.h"
#include "support/TestFolders.h"
#include "Store/Actions/VLMActionUtility.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace nova::test;

namespace {

// Polls until the condition holds (capped at 30 s, only to catch a hang).
bool eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 30000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// Stands in for the drafts' upload: finds the draft on google-fake by its Message-ID and stores
// its id on the local draft, as the real upload's answer would.
class SendTestUploadOperation : public VLMActionGenericOperation {
 public:
  static inline std::function<std::string(const std::string&)> find_draft;
  void run_action(const std::shared_ptr<VLMActionShadow>& shadow) override {
    const std::string id = find_draft(shadow->draft_shadow->rfc_message_id);
    nova::data::Stack::default_stack()->perform_sync([&](nova::data::Transaction& t) {
      shadow->draft_shadow->local_message.in(t).set_draft_gmailMessageId(id);
    });
    finish(VLMValue(), std::nullopt);
  }
};

// Records the folders the send asks to refresh.
class SendTestRefreshTarget : public VLMActionFolderRefreshTarget {
 public:
  void refresh_folder_info(const VLMFolderRef&) override {}
  bool cycle_active() const override { return true; }
  void refresh_folder(const VLMFolderRef& folder) override {
    std::lock_guard lock(mutex);
    refreshed.push_back(folder.id());
  }
  std::vector<nova::data::ObjectId> ids() {
    std::lock_guard lock(mutex);
    return refreshed;
  }
  std::mutex mutex;
  std::vector<nova::data::ObjectId> refreshed;
};

class SendDraftNetTest : public ActionNetTest {
 protected:
  // The events file lives in the state folder: a private one, so that sends of test programs
  // running beside this one are not counted here.
  SendDraftNetTest() { events_env.set("XDG_STATE_HOME", events_home.path().string()); }
  void SetUp() override {
    ActionNetTest::SetUp();
    ASSERT_EQ(nova::EventsClient::shared().file().string().rfind(events_home.path().string(), 0), 0u)
        << "the events file was placed before the private state folder was set";
    SendTestUploadOperation::find_draft = [this](const std::string& message_id) {
      return ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:" + message_id))["drafts"][0]["id"].get<std::string>();
    };
    VLMActionOperationRegistry::shared().register_factory(
        "action_update_draft", [](const VLMActionShadow&) { return std::make_shared<SendTestUploadOperation>(); });
    VLMActionFolderRefreshTarget::install(target);
    for (const char* name : {vlm_send_notification::start_delay, vlm_send_notification::start_sending,
                             vlm_send_notification::end_sending})
      tokens.push_back(nova::NotificationCenter::default_center().add_observer(
          name, nullptr, [this](const nova::Notification& n) {
            std::lock_guard lock(mutex);
            posted.push_back(n.name);
            sending = static_cast<const VLMActionShadow*>(n.object);
          }));
  }
  void TearDown() override {
    tokens.clear();
    VLMActionFolderRefreshTarget::install(nullptr);
    VLMActionOperationRegistry::shared().unregister_factory("action_update_draft");
    ActionNetTest::TearDown();
  }

  // A draft of Alice's on the fake and as a local draft in the store (answering the stored
  // message of `reply_to` when given); the send record's shadow.
  std::shared_ptr<VLMActionShadow> send_record(const std::string& reply_to = "") {
    static int serial = 0;
    const std::string message_id = "send-" + std::to_string(++serial) + "@example.org";
    const std::string raw = "From: Alice <alice@example.org>\r\nTo: Bob <bob@example.com>\r\nSubject: Sent " +
                            std::to_string(serial) + "\r\nMessage-ID: <" + message_id + ">\r\n\r\nHello\r\n";
    const nlohmann::json created = ok("POST", gmail + "/drafts", {{"message", {{"raw", base64url_encode(raw)}}}});
    const std::string gmail_id = created["message"]["id"].get<std::string>();
    const std::string thread_id = created["message"]["threadId"].get<std::string>();
    client().control("DELETE", "/_fake/requests");
    return stack().perform_sync([&](Transaction& t) {
      const VLMAccount alice = account->account.in(t);
      VLMThread thread = VLMThread::create(t);
      thread.set_gmailThreadId(thread_id);
      thread.set_account(alice);
      VLMLocalMessage local = VLMLocalMessage::create(t);
      local.set_sender(alice);
      local.set_account(alice);
      local.set_local_draft(1);
      local.set_gmailMessageId(gmail_id);
      VLMMessageId record = VLMMessageId::create(t);
      record.set_messageId(message_id);
      local.set_messageId(record);
      local.set_thread(thread);
      local.set_folders({folder(t, "DRAFT")});
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (!reply_to.empty() && m.gmailMessageId().value_or("") == reply_to) local.set_replyMessage(m);
      VLMAction send = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
      send.set_action_account(alice);
      send.set_draft(local);
      send.set_action_is_retryable(1);
      draft_zguid = local.zguid();
      return VLMActionShadow::make(send);
    });
  }
  // Runs the record's batch on the manager; returns once the hold has begun.
  void start(const std::shared_ptr<VLMActionShadow>& shadow) {
    auto request = stack().perform_read(
        [&](Transaction& t) { return std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, "INBOX"))); });
    request->block = [this](const std::optional<VLMError>& error) { answered.set_value(error); };
    manager->run_actions({shadow}, request);
    ASSERT_TRUE(eventually([&] { return clock->pending_count() == 1; }));
  }
  std::optional<VLMError> finish() {
    auto future = answered.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the send never ended";
    return future.get();
  }
  bool draft_in_store() {
    return stack().perform_read([&](Transaction& t) {
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (m.zguid() == draft_zguid) return m.local_deleted_draft() == 0;
      return false;
    });
  }
  int sent_events() {
    std::ifstream in(nova::EventsClient::shared().file());
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.find("\"sent_mail\"") != std::string::npos;
    return n;
  }
  // The folders of the label ids, as the refresh target records them.
  std::vector<nova::data::ObjectId> folder_ids(const std::vector<std::string>& label_ids) {
    return stack().perform_read([&](Transaction& t) {
      std::vector<nova::data::ObjectId> ids;
      for (const std::string& id : label_ids) ids.push_back(folder(t, id).object_id());
      return ids;
    });
  }
  std::vector<std::string> posted_names() {
    std::lock_guard lock(mutex);
    return posted;
  }

  nova::test::ScratchFolder events_home;
  nova::test::ScopedEnvironment events_env;
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  std::shared_ptr<SendTestRefreshTarget> target = std::make_shared<SendTestRefreshTarget>();
  std::vector<nova::ObserverToken> tokens;
  std::mutex mutex;
  std::vector<std::string> posted;
  const VLMActionShadow* sending = nullptr;
  std::promise<std::optional<VLMError>> answered;
  std::string draft_zguid;
};

const std::vector<std::string> kFullRun = {vlm_send_notification::start_delay, vlm_send_notification::start_sending,
                                           vlm_send_notification::end_sending, vlm_send_notification::end_sending};

TEST_F(SendDraftNetTest, ASentDraftIsInSentAndGoneFromDraftsAndTheStore) {
  const int events = sent_events();
  start(send_record());
  EXPECT_EQ(count_requests("gmail.users.drafts.send"), 0) << "sent during the hold";
  clock->advance(std::chrono::seconds(5));
  const std::optional<VLMError> error = finish();
  EXPECT_FALSE(error) << error->text();
  EXPECT_EQ(posted_names(), kFullRun);
  EXPECT_EQ(count_requests("gmail.users.drafts.send"), 1);
  EXPECT_TRUE(ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"Sent\""))["messages"].size() >= 1);
  EXPECT_FALSE(ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:send-1@example.org")).contains("drafts"));
  EXPECT_FALSE(draft_in_store());
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(VLMPreferenceData::shared().get_text("pref_last_sender").value_or(""), alice_mail);
  EXPECT_EQ(sent_events(), events + 1);
  EXPECT_EQ(target->ids(), folder_ids({"INBOX", "DRAFT"}));
}

TEST_F(SendDraftNetTest, ACancelDuringTheHoldSendsNothingAndKeepsTheDraft) {
  const int events = sent_events();
  start(send_record());
  ASSERT_TRUE(sending);
  const VLMOperationPtr running = sending->related_operation.lock();
  ASSERT_TRUE(running);
  running->cancel();
  EXPECT_FALSE(finish());
  // The hold ends (cancelled) and the send step, which never ran, posts nothing.
  const std::vector<std::string> names = posted_names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], vlm_send_notification::start_delay);
  EXPECT_EQ(names[1], vlm_send_notification::start_sending);
  EXPECT_LE(names.size(), 3u);
  EXPECT_EQ(requests().size(), 0u);
  EXPECT_EQ(sent_events(), events);
  EXPECT_TRUE(draft_in_store());
  EXPECT_EQ(last_outcome().substr(0, 8), "canceled");
  EXPECT_TRUE(target->ids().empty());
}

TEST_F(SendDraftNetTest, AFailedSendKeepsTheDraftFailsTheRecordAndStillRefreshes) {
  client().control("POST", "/_fake/faults", {{"path", gmail + "/drafts/send"}, {"status", 500}, {"count", -1}});
  start(send_record());
  clock->advance(std::chrono::seconds(5));
  const std::optional<VLMError> error = finish();
  EXPECT_TRUE(error);
  EXPECT_EQ(posted_names(), kFullRun);
  EXPECT_TRUE(draft_in_store());
  EXPECT_EQ(last_outcome().substr(0, 6), "failed");
  EXPECT_EQ(target->ids(), folder_ids({"INBOX", "DRAFT"}));
}

TEST_F(SendDraftNetTest, AReplyRanksTheAnsweredMessagesRecipients) {
  const std::string raw = "From: Sam <sam@example.com>\r\nTo: alice@example.org\r\nCc: Kim <kim@example.com>\r\n"
                          "Subject: Plans\r\nMessage-ID: <plans@example.com>\r\n\r\nShall we?\r\n";
  const nlohmann::json delivered =
      client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", {{"raw", raw}, {"labelIds", {"INBOX"}}});
  fetch_mailbox();
  const auto rank = [&](const std::string& mail) {
    return stack().perform_read([&](Transaction& t) {
      const auto contacts = VLMContactUtility::contacts_with_mail(mail, t);
      return contacts.empty() ? 0 : static_cast<int>(contacts.front().rank());
    });
  };
  const int kim = rank("kim@example.com");
  start(send_record(delivered.at("id").get<std::string>()));
  clock->advance(std::chrono::seconds(5));
  EXPECT_FALSE(finish());
  EXPECT_EQ(rank("kim@example.com"), kim + 10);
}

}  // namespace
