// Sending a draft end to end against google-fake: the hold of 5 seconds on a manual clock, the
// banner's notifications in order, the upload and the send and what they leave in the store, a
// cancel during the hold, a failed send that puts the draft back, the upload's progress, the
// ranking of a reply's contacts.
#include "ActionNetTest.h"
#include "Drafts/Operations/VLMDraftOperationsInstall.h"
#include "Formats/Addresses/VLMAddressUtility.h"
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
#include "Store/Messages/VLMMessageUtility.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using namespace nova::test;

namespace {

// Polls until the condition holds (capped at 30 s, only to catch a hang).
bool eventually(const std::function<bool()>& condition) {
  // The condition is tested before each sleep of a millisecond and once more after the loop, so a
  // change during the last sleep still counts.
  for (int i = 0; i < 30000 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return condition();
}

// A test calls send_record(), start(), then either moves the clock or cancels, and finally
// finish(). Time stands still on the manual clock, so the hold lasts until the test ends it. The
// fixture carries one send only: its promise can be answered once and its future taken once.
class SendDraftNetTest : public ActionNetTest {
 protected:
  // The events file lives in the state folder: a private one, so that sends of test programs
  // running beside this one are not counted here.
  SendDraftNetTest() { events_env.set("XDG_STATE_HOME", events_home.path().string()); }
  void SetUp() override {
    ActionNetTest::SetUp();
    // rfind with position 0 matches only at the start of the path, so this tests that the file
    // lies under the private folder. It stops the test before events could be counted in a shared
    // file.
    ASSERT_EQ(nova::EventsClient::shared().file().string().rfind(events_home.path().string(), 0), 0u)
        << "the events file was placed before the private state folder was set";
    vlm_install_draft_operations();
    // The installed target records which folders are refreshed and in what order; TearDown takes
    // it out again so that it does not reach the next test.
    VLMActionFolderRefreshTarget::install(target);
    for (const char* name : {vlm_send_notification::start_delay, vlm_send_notification::start_sending,
                             vlm_send_notification::end_sending})
      tokens.push_back(nova::NotificationCenter::default_center().add_observer(
          name, nullptr, [this](const nova::Notification& n) {
            // Notifications may arrive on another thread than the test's, hence the lock.
            std::lock_guard lock(mutex);
            posted.push_back(n.name);
            // The notification's object is the shadow of the record being sent. The cast is
            // unchecked, so only names that carry a shadow may be added to the list above.
            sending = static_cast<const VLMActionShadow*>(n.object);
          }));
  }
  void TearDown() override {
    // The observers hold this fixture's address, so their tokens go before the rest is taken down.
    tokens.clear();
    VLMActionFolderRefreshTarget::install(nullptr);
    ActionNetTest::TearDown();
  }

  // A local draft of Alice's in her Drafts folder, as the composer's send leaves it (answering
  // the stored message of `reply_to` when given, in its thread); the send record's shadow, which
  // asks to delete the draft locally once uploaded. `html` replaces the body.
  std::shared_ptr<VLMActionShadow> send_record(const std::string& reply_to = "", const std::string& html = "") {
    static int serial = 0;
    const std::string n = std::to_string(++serial);
    const std::string message_id = "send-" + n + "@example.org";
    // Empties the fake's request log, so that the counts in the tests cover the send and not the
    // fetches made before it.
    client().control("DELETE", "/_fake/requests");
    return stack().perform_sync([&](Transaction& t) {
      const VLMAccount alice = account->account.in(t);
      VLMLocalMessage local = VLMLocalMessage::create(t);
      local.set_sender(alice);
      local.set_account(alice);
      local.set_local_draft(1);
      // Gmail has not seen the draft yet, so it has no real id to store.
      local.set_gmailMessageId("placeholder-" + n);
      local.set_subject("Sent " + n);
      local.set_html(html.empty() ? "<p>Hello " + n + "</p>" : html);
      local.add_to_to(VLMAddressUtility::get_address("bob@example.com", "Bob", t));
      VLMMessageId record = VLMMessageId::create(t);
      record.set_messageId(message_id);
      local.set_messageId(record);
      VLMThread thread;
      // With an empty reply_to no message matches, and the draft falls through to a thread of its
      // own below. Otherwise the answered message supplies both the reply link and the thread.
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (!reply_to.empty() && m.gmailMessageId().value_or("") == reply_to) {
          local.set_replyMessage(m);
          local.set_composerType(raw_value(composer_type::reply));
          thread = m.thread();
        }
      // A draft that answers nothing gets a new thread with a made-up local id, since Gmail has
      // not given it one.
      if (!thread) {
        thread = VLMThread::create(t);
        thread.set_gmailThreadId("LOCAL_GMAIL_THREAD_ID_send_" + n);
        thread.set_account(alice);
      }
      local.set_thread(thread);
      local.set_folders({folder(t, "DRAFT")});
      // The thread is refreshed only after the draft has its thread and folder, so that the
      // refresh takes both into account.
      VLMThreadUtility::refresh_thread(thread, t);
      VLMAction send = VLMActionUtility::create_action(vlm_action_type::send_draft, t);
      send.set_action_account(alice);
      send.set_draft(local);
      send.set_draft_delete_local(1);
      send.set_draft_include_attachments(1);
      send.set_action_is_retryable(1);
      // The zguid is kept as text because the draft may be deleted by the send; draft_in_store()
      // can still search for it afterwards.
      draft_zguid = local.zguid();
      return VLMActionShadow::make(send);
    });
  }
  // Runs the record's batch on the manager; returns once the hold has begun.
  void start(const std::shared_ptr<VLMActionShadow>& shadow) {
    auto request = stack().perform_read(
        [&](Transaction& t) { return std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, "INBOX"))); });
    // The answer may come from another thread; the promise carries it to finish(). A second answer
    // would make set_value throw.
    request->block = [this](const std::optional<VLMError>& error) { answered.set_value(error); };
    manager->run_actions({shadow}, request);
    // The one pending entry on the clock is the hold. Advancing the clock before it is registered
    // would not end the hold, so the tests must wait for it here.
    ASSERT_TRUE(eventually([&] { return clock->pending_count() == 1; }));
  }
  std::optional<VLMError> finish() {
    auto future = answered.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the send never ended";
    return future.get();
  }
  bool draft_in_store() {
    return stack().perform_read([&](Transaction& t) {
      // A draft that is gone and one that is only flagged as deleted both give false.
      for (const VLMMessage& m : VLMMessage::fetch(t, VLMMessage::request()))
        if (m.zguid() == draft_zguid) return m.local_deleted_draft() == 0;
      return false;
    });
  }
  int sent_events() {
    std::ifstream in(nova::EventsClient::shared().file());
    int n = 0;
    // Each line that names the event adds 1. If the file does not exist yet, no line is read and
    // the count is 0.
    for (std::string line; std::getline(in, line);) n += line.find("\"sent_mail\"") != std::string::npos;
    return n;
  }
  // The folders of the label ids, as the refresh target records them.
  std::vector<nova::data::ObjectId> folder_ids(const std::vector<std::string>& label_ids) {
    // Order and repeats are kept, so {"DRAFT", "INBOX", "DRAFT"} gives three ids that can be
    // compared directly with the recorded refreshes.
    return stack().perform_read([&](Transaction& t) {
      std::vector<nova::data::ObjectId> ids;
      for (const std::string& id : label_ids) ids.push_back(folder(t, id).object_id());
      return ids;
    });
  }
  std::vector<std::string> posted_names() {
    // Returns a copy, so the caller can compare it while further notifications arrive.
    std::lock_guard lock(mutex);
    return posted;
  }

  // Declared before events_env, so the folder is created first and removed last.
  nova::test::ScratchFolder events_home;
  nova::test::ScopedEnvironment events_env;
  // Has to stay above use_clock, which is initialised from it.
  std::shared_ptr<nova::ManualClock> clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock use_clock{clock};
  std::shared_ptr<RecordingRefreshTarget> target = std::make_shared<RecordingRefreshTarget>();
  std::vector<nova::ObserverToken> tokens;
  std::mutex mutex;
  std::vector<std::string> posted;
  // Set by the observer and not owned: it is usable only while the record's shadow is alive.
  const VLMActionShadow* sending = nullptr;
  std::promise<std::optional<VLMError>> answered;
  std::string draft_zguid;
};

// The end is posted twice, whether the send succeeds or fails, so both tests compare against this
// list.
const std::vector<std::string> kFullRun = {vlm_send_notification::start_delay, vlm_send_notification::start_sending,
                                           vlm_send_notification::end_sending, vlm_send_notification::end_sending};

TEST_F(SendDraftNetTest, ASentDraftIsInSentAndGoneFromDraftsAndTheStore) {
  // The file may already hold earlier events, so the test checks for a rise of one and not for a
  // fixed number.
  const int events = sent_events();
  start(send_record());
  // The clock has not moved yet, so a send counted here would have skipped the hold.
  EXPECT_EQ(count_requests("gmail.users.drafts.send"), 0) << "sent during the hold";
  clock->advance(std::chrono::seconds(5));
  const std::optional<VLMError> error = finish();
  // The text after << is evaluated only if the expectation fails, and then the error is present.
  EXPECT_FALSE(error) << error->text();
  EXPECT_EQ(posted_names(), kFullRun);
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_EQ(count_requests("gmail.users.drafts.send"), 1);
  EXPECT_TRUE(ok(gmail + "/messages?q=" + url_encode("in:sent subject:\"Sent\""))["messages"].size() >= 1);
  EXPECT_FALSE(ok(gmail + "/drafts?q=" + url_encode("rfc822msgid:send-1@example.org")).contains("drafts"));
  EXPECT_FALSE(draft_in_store());
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(VLMPreferenceData::shared().get_text("pref_last_sender").value_or(""), alice_mail);
  EXPECT_EQ(sent_events(), events + 1);
  // The upload's refresh of Drafts, then the send's of Inbox and Drafts.
  EXPECT_EQ(target->ids(), folder_ids({"DRAFT", "INBOX", "DRAFT"}));
}

TEST_F(SendDraftNetTest, ACancelDuringTheHoldSendsNothingAndKeepsTheDraft) {
  const int events = sent_events();
  start(send_record());
  ASSERT_TRUE(sending);
  // The shadow refers to its operation weakly, so lock() gives the operation only while something
  // else keeps it alive.
  const VLMOperationPtr running = sending->related_operation.lock();
  ASSERT_TRUE(running);
  // The clock is not advanced, so the batch has to end through the cancel alone.
  running->cancel();
  // A cancel is answered without an error; only the record's outcome tells it from a send.
  EXPECT_FALSE(finish());
  // The hold ends (cancelled) and the send step, which never ran, posts nothing.
  const std::vector<std::string> names = posted_names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[0], vlm_send_notification::start_delay);
  // Ending the hold posts start_sending even when it ends by a cancel, so this name does not prove
  // that anything was sent.
  EXPECT_EQ(names[1], vlm_send_notification::start_sending);
  // One further notification is allowed but not required; a fourth would mean the full run took
  // place.
  EXPECT_LE(names.size(), 3u);
  // Not even the upload was made. The log was emptied in send_record(), so the whole list can be
  // checked.
  EXPECT_EQ(requests().size(), 0u);
  EXPECT_EQ(sent_events(), events);
  EXPECT_TRUE(draft_in_store());
  // The cancelled upload step's own ending can be written after the batch has answered; the
  // record ends cancelled all the same.
  EXPECT_TRUE(eventually([&] { return last_outcome().substr(0, 8) == "canceled"; })) << last_outcome();
  EXPECT_TRUE(target->ids().empty());
}

TEST_F(SendDraftNetTest, AFailedSendPutsTheDraftBackInDraftsFailsTheRecordAndStillRefreshes) {
  // Only the send path is faulted, every time. The draft's upload still succeeds, so the failure
  // falls after Gmail already has the draft.
  client().control("POST", "/_fake/faults", {{"path", gmail + "/drafts/send"}, {"status", 500}, {"count", -1}});
  start(send_record());
  clock->advance(std::chrono::seconds(5));
  const std::optional<VLMError> error = finish();
  EXPECT_TRUE(error);
  EXPECT_EQ(posted_names(), kFullRun);
  EXPECT_EQ(count_requests("gmail.users.drafts.create"), 1);
  EXPECT_TRUE(draft_in_store());
  stack().perform_read([&](Transaction& t) {
    for (const VLMLocalMessage& local : VLMLocalMessage::fetch(t, VLMLocalMessage::request())) {
      // draft_in_store() above has already found the draft, so this loop does not pass merely for
      // want of one.
      if (local.zguid() != draft_zguid) continue;
      EXPECT_TRUE(VLMMessageUtility::is_in_folder_type(local, folder_type::draft)) << "not back in Drafts";
      EXPECT_EQ(local.local_editing_draft(), 0);
      // The upload went through before the send failed, so the draft now counts as online and
      // keeps the id of its copy at Gmail.
      EXPECT_EQ(local.draft_is_online(), 1);
      EXPECT_FALSE(local.draft_gmailMessageId().value_or("").empty());
      EXPECT_EQ(local.html().value_or(""), "<p>Hello 1</p>");
      // The folder alone is not enough: the list is drawn from the sort rows, and one of them must
      // belong to Drafts.
      bool shown = false;
      for (const VLMThreadSort& row : local.sort_message_threads())
        shown |= row.folder().gmailLabelId().value_or("") == "DRAFT";
      EXPECT_TRUE(shown) << "the Drafts list does not show it";
    }
  });
  EXPECT_EQ(last_outcome().substr(0, 7), "failed ");
  // The refreshes are the same three, in the same order, as after a successful send.
  EXPECT_EQ(target->ids(), folder_ids({"DRAFT", "INBOX", "DRAFT"}));
}

TEST_F(SendDraftNetTest, TheUploadReportsItsProgressToTheSendersBlock) {
  // The body is made larger than 2 MB so that the upload is reported in several steps and not in
  // one.
  std::string html = "<p>";
  while (html.size() < 2 * 1024 * 1024) html += "Two megabytes of words, and then some more. ";
  html += "</p>";
  const std::shared_ptr<VLMActionShadow> shadow = send_record("", html);
  std::vector<std::pair<std::uint64_t, std::uint64_t>> steps;
  std::mutex steps_mutex;
  // The block is set before start(), so no early report is missed. It can run on another thread,
  // so the list is locked.
  shadow->upload_progress_block = [&](const void*, std::uint64_t sent, std::uint64_t expected) {
    std::lock_guard lock(steps_mutex);
    if (expected > 0) steps.emplace_back(sent, expected);  // the size is not known at the very start
  };
  start(shadow);
  clock->advance(std::chrono::seconds(5));
  EXPECT_FALSE(finish());
  std::lock_guard lock(steps_mutex);
  // A single report could only show the end, so at least two are needed to speak of progress.
  ASSERT_GE(steps.size(), 2u);
  const std::uint64_t expected = steps.back().second;
  // The upload holds the whole message around the body, so its size must exceed the 2,097,152
  // bytes of the HTML.
  EXPECT_GT(expected, 2u * 1024 * 1024);
  // The last report must cover the full size, or the sender would see the upload stop short.
  EXPECT_EQ(steps.back().first, expected);
  // The amount sent may repeat but not fall, and the total has to stay fixed. The loop starts at 1
  // because each step is compared with the one before.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    EXPECT_GE(steps[i].first, steps[i - 1].first) << "step " << i;
    EXPECT_EQ(steps[i].second, expected) << "step " << i;
  }
  // The first report has to lie below the total; otherwise every step would already show a
  // finished upload.
  EXPECT_LT(steps.front().first, expected) << "no progress before the end";
}

TEST_F(SendDraftNetTest, AReplyRanksTheAnsweredMessagesRecipients) {
  // The message is written out in full because the test needs a Cc line: Kim appears only there,
  // neither as sender nor as the account's own address.
  const std::string raw = "From: Sam <sam@example.com>\r\nTo: alice@example.org\r\nCc: Kim <kim@example.com>\r\n"
                          "Subject: Plans\r\nMessage-ID: <plans@example.com>\r\n\r\nShall we?\r\n";
  const nlohmann::json delivered =
      client().control("POST", "/_fake/accounts/" + alice_mail + "/messages", {{"raw", raw}, {"labelIds", {"INBOX"}}});
  // send_record() looks for the answered message in the store, so it must be fetched first.
  fetch_mailbox();
  const auto rank = [&](const std::string& mail) {
    return stack().perform_read([&](Transaction& t) {
      const auto contacts = VLMContactUtility::contacts_with_mail(mail, t);
      // Kim may have no contact yet, which counts as rank 0.
      return contacts.empty() ? 0 : static_cast<int>(contacts.front().rank());
    });
  };
  const int kim = rank("kim@example.com");
  start(send_record(delivered.at("id").get<std::string>()));
  clock->advance(std::chrono::seconds(5));
  EXPECT_FALSE(finish());
  // The draft itself is addressed to Bob alone, so Kim's 10 points can come only from the message
  // being answered.
  EXPECT_EQ(rank("kim@example.com"), kim + 10);
}

}  // namespace
