// Emptying whole folders end to end against google-fake: the folder cleaner of the message
// list and the stored actions "action_archive_all" and "action_clean_all", in passes of 200
// messages with one Gmail batch call each.
#include "ActionNetTest.h"
#include "Actions/Emptying/VLMCleanLabelFromMessagesActionOperation.h"
#include "Actions/Emptying/VLMCleanLabelFromMessagesSingleConnOperation.h"
#include "Actions/Emptying/VLMFolderCleaner.h"
#include "Actions/Emptying/VLMSpecialOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "support/LogCapture.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Messages/VLMMessageUtility.h"

#include <gtest/gtest.h>

#include <future>

using namespace nova::test;

namespace {

// The refresh cycle as the cleaner sees it: running or not, and the folders it was asked for.
class VLMRecordingRefresh : public VLMFolderRefreshProtocol {
 public:
  bool cycle_active() const override { return active; }
  void refresh_folder(const VLMFolderRef& folder) override {
    std::lock_guard lock(mutex);
    refreshed.push_back(folder);
  }
  // Tells the cleaner whether a refresh cycle is running. It is atomic, and the list below has its
  // mutex, because a test and the operations may use them from different threads.
  std::atomic<bool> active{false};
  std::mutex mutex;
  std::vector<VLMFolderRef> refreshed;
};

// Covers two ways into the same work. clean() drives a folder cleaner directly and gives access to
// its counters and refresh requests, while empty_command() goes through the action manager and
// leaves a stored record for outcome_of(). Results are then checked on the fake, in the request
// log and in the store.
class EmptyingNetTest : public ActionNetTest {
 protected:
  void SetUp() override {
    ActionNetTest::SetUp();
    vlm_install_emptying_operations();
  }

  // A new label on the fake, listed into the store; its id.
  std::string make_label(const std::string& name) {
    const nlohmann::json made = ok("POST", gmail + "/labels", {{"name", name}});
    // folder_ref looks labels up in the store, which learns of the new one only through this
    // listing.
    relist_folders(account);
    return made.at("id").get<std::string>();
  }
  void relist_folders(const std::shared_ptr<VLMAccountShadow>& of) {
    auto list = std::make_shared<VLMListFoldersConnOperation>();
    list->account_shadow = of;
    run(std::vector{list});
    ASSERT_FALSE(list->error()) << list->error()->text();
  }
  // `count` new one-message threads of Alice (or of the mail's account) with the labels.
  void generate(int count, const std::vector<std::string>& labels, const std::string& mail = alice_mail) {
    // The seed follows from the arguments, so a repeated call asks for the same data: 450 threads
    // with one label give 451.
    client().control("POST", "/_fake/accounts/" + mail + "/generate",
                     {{"threads", count}, {"labels", labels}, {"seed", count + labels.size()}});
  }
  // The number of the fake's messages of Alice (or the mail's account) with the label.
  int fake_count(const std::string& label_id, const std::string& mail = alice_mail) {
    const std::string token = client().token_for(mail);
    // Reads one page, so the number is exact only up to 500 messages. This is itself a
    // messages.list call; tests collect the logged lists first, or empty the log after counting.
    const Reply reply = client().get(gmail + "/messages?maxResults=500&labelIds=" + label_id, token);
    EXPECT_EQ(reply.status, 200) << reply.body;
    return static_cast<int>(reply.json.value("messages", nlohmann::json::array()).size());
  }
  VLMShadowRef<VLMFolder> folder_ref(const std::string& label_id) {
    return stack().perform_read([&](Transaction& t) { return VLMShadowRef<VLMFolder>(folder(t, label_id)); });
  }
  // Runs a stored emptying command from the folder and waits for it; the request's error.
  std::optional<VLMError> empty_command(vlm_action_type type, const VLMShadowRef<VLMFolder>& from) {
    // The request names no threads or messages: the folder it is made from is the whole target.
    auto info = std::make_shared<VLMRunActionInfo>(from);
    info->action_type = type;
    return run_request(info, std::chrono::seconds(120));
  }
  // Empties the folder through a cleaner of its own and waits for the cleaner's end; the
  // special operation (its cleaning operation holds the counters).
  std::shared_ptr<VLMSpecialOperation> clean(const VLMShadowRef<VLMFolder>& target, std::optional<VLMError>* error = nullptr) {
    auto cleaner = std::make_shared<VLMFolderCleaner>(refresh);
    // Shared with the observer, so it lives as long as the observer does. A promise takes one
    // value only, so this relies on the cleaner reporting its end once per emptying.
    auto ended = std::make_shared<std::promise<std::optional<VLMError>>>();
    // Set before clean() starts, or an emptying that ends quickly could go unnoticed and the wait
    // below would run to its limit.
    cleaner->set_completed_observer([ended](const std::optional<VLMError>& e) { ended->set_value(e); });
    auto special = cleaner->clean(target);
    auto future = ended->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "the emptying never ended";
    if (error) *error = future.get();
    return special;
  }
  // A unified account with an Inbox, and Bob signed in beside Alice; the unified Inbox.
  VLMShadowRef<VLMFolder> unified_inbox_with_bob() {
    bob = store_account(bob_mail, 1);
    // Bob's folders have to be in the store too, since the unified Inbox is emptied by way of each
    // account's own Inbox.
    relist_folders(bob);
    return stack().perform_sync([&](Transaction& t) {
      // Exists in the store alone and has no mailbox on the fake. The account type marks it as the
      // unified one, and the folder type, together with the INBOX label id, tells which folder of
      // the real accounts is meant.
      VLMAccount unified = VLMAccount::create(t);
      unified.set_accountType(raw_value(account_type::all));
      unified.set_accountState(1);
      unified.set_mail(std::string("All Accounts"));
      VLMFolder inbox = VLMFolder::create(t);
      inbox.set_account(unified);
      inbox.set_folderType(raw_value(folder_type::inbox));
      inbox.set_gmailLabelId(std::string("INBOX"));
      inbox.set_path(std::string("INBOX"));
      return VLMShadowRef<VLMFolder>(inbox);
    });
  }
  std::string outcome_of(const std::string& type) {
    return stack().perform_read([&](Transaction& t) {
      // Returns the first record of that type, so a test should run only one command of a type.
      // The state is a number: by the table in last_outcome, 3 is done and 4 is failed.
      for (const VLMAction& record : VLMAction::fetch(t, VLMAction::request().where(nova::data::Key("action_type") == type)))
        return std::to_string(record.action_run_state()) + " " + record.action_error().value_or("-");
      return std::string("no record");
    });
  }

  std::shared_ptr<VLMRecordingRefresh> refresh = std::make_shared<VLMRecordingRefresh>();
  std::shared_ptr<VLMAccountShadow> bob;
};

TEST_F(EmptyingNetTest, TheCleanerEmptiesALabelInPassesOfTwoHundred) {
  const std::string label = make_label("Bulk");
  generate(450, {label});
  client().control("DELETE", "/_fake/requests");
  // With the cycle running, the cleaner is expected to ask for a refresh of the folder; the next
  // test leaves this false and expects none.
  refresh->active = true;

  std::optional<VLMError> error;
  const auto special = clean(folder_ref(label), &error);
  EXPECT_FALSE(error) << error->text();
  const auto lists = calls("gmail.users.messages.list");
  // 450 messages make passes of 200, 200 and 50, and a fourth list finds nothing and ends the
  // work. The empty pass has nothing to delete, hence three batchDelete calls below.
  ASSERT_EQ(lists.size(), 4u);
  for (const auto& list : lists) {
    EXPECT_EQ(param(list, "maxResults"), "200");
    EXPECT_EQ(param(list, "labelIds"), label);
  }
  EXPECT_EQ(calls("gmail.users.messages.batchDelete").size(), 3u);
  EXPECT_EQ(fake_count(label), 0);
  // Each generated thread has one message, so the count is 450 whether threads or messages are
  // counted.
  EXPECT_EQ(special->op->folder_thread_patrial_count.load(), 450u);
  EXPECT_EQ(special->op->folder_thread_count.load(), 450u);
  // The cycle runs: the folder alone is refreshed once the emptying ended.
  std::lock_guard lock(refresh->mutex);
  ASSERT_EQ(refresh->refreshed.size(), 1u);
  EXPECT_EQ(refresh->refreshed.front().id(), folder_ref(label).id());
}

TEST_F(EmptyingNetTest, AnEmptyLabelIsListedOnceAndNothingIsWritten) {
  const std::string label = make_label("Nothing");
  client().control("DELETE", "/_fake/requests");
  std::optional<VLMError> error;
  const auto special = clean(folder_ref(label), &error);
  EXPECT_FALSE(error);
  // The first list already comes back empty, which ends the emptying without the extra pass that
  // follows a write.
  EXPECT_EQ(calls("gmail.users.messages.list").size(), 1u);
  EXPECT_EQ(count_requests("gmail.users.messages.batchDelete"), 0);
  EXPECT_EQ(special->op->folder_thread_patrial_count.load(), 0u);
  // The cycle does not run: no refresh is asked for.
  std::lock_guard lock(refresh->mutex);
  EXPECT_TRUE(refresh->refreshed.empty());
}

TEST_F(EmptyingNetTest, TwoEmptyingsRunSideBySide) {
  const std::string first = make_label("First");
  const std::string second = make_label("Second");
  generate(3, {first});
  generate(4, {second});
  auto cleaner = std::make_shared<VLMFolderCleaner>(refresh);
  std::atomic<int> ended{0};
  // One observer serves both emptyings and counts their ends. It refers to a local variable, so
  // the test has to wait for both before it returns.
  cleaner->set_completed_observer([&](const std::optional<VLMError>& error) {
    EXPECT_FALSE(error);
    ++ended;
  });
  const auto one = cleaner->clean(folder_ref(first));
  // Starts without waiting for the first. Each call must get its own operation and queue, while
  // clean_folderx() names the folder of the latest call.
  const auto two = cleaner->clean(folder_ref(second));
  EXPECT_NE(one, two);
  EXPECT_NE(&one->execute_queue, &two->execute_queue);
  EXPECT_EQ(folder_ref(second).id(), cleaner->clean_folderx().id());
  EXPECT_TRUE(nova::run_main_until([&] { return ended.load() == 2; }, std::chrono::seconds(120)));
  EXPECT_EQ(fake_count(first), 0);
  EXPECT_EQ(fake_count(second), 0);
}

TEST_F(EmptyingNetTest, WithoutFolderNothingStarts) {
  VLMSpecialOperation special;
  std::optional<VLMError> answer;
  bool called = false;
  auto shared = std::make_shared<VLMSpecialOperation>();
  // An empty folder reference is answered before start() returns: the test reads the result
  // straight away, without waiting, and finds nothing queued.
  shared->start({}, true, [&](const std::optional<VLMError>& error) {
    called = true;
    answer = error;
  });
  ASSERT_TRUE(called);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->is(data_error::missing_folder));
  EXPECT_EQ(shared->execute_queue.operation_count(), 0u);
}

TEST_F(EmptyingNetTest, ArchiveAllInTheUnifiedInboxEmptiesEveryAccountsInbox) {
  const VLMShadowRef<VLMFolder> unified = unified_inbox_with_bob();
  generate(3, {"INBOX"});
  generate(2, {"INBOX"}, bob_mail);
  // Makes sure there is something to empty, as the zero counts at the end would prove little
  // otherwise. The log is emptied afterwards because this count made a list call itself.
  ASSERT_GT(fake_count("INBOX"), 0);
  client().control("DELETE", "/_fake/requests");

  EXPECT_FALSE(empty_command(vlm_action_type::archive_all, unified));
  // Alice's Inbox first, then Bob's, each listed under its own label.
  std::vector<std::string> accounts;
  for (const auto& list : calls("gmail.users.messages.list")) {
    EXPECT_EQ(param(list, "labelIds"), "INBOX");
    // Adds an account only when it differs from the previous entry, so several passes in a row
    // count once: Alice, Alice, Bob, Bob becomes Alice, Bob. Passes that alternated between the
    // accounts would give a longer list and fail the comparison.
    if (accounts.empty() || accounts.back() != list.value("account", "")) accounts.push_back(list.value("account", ""));
  }
  EXPECT_EQ(accounts, (std::vector<std::string>{alice_mail, bob_mail}));
  EXPECT_EQ(fake_count("INBOX"), 0);
  EXPECT_EQ(fake_count("INBOX", bob_mail), 0);
  EXPECT_EQ(outcome_of("action_archive_all"), "3 -");
}

TEST_F(EmptyingNetTest, ArchiveAllTakesOnlyThisFolderOff) {
  const std::string label = make_label("Archive me");
  // The first message is in the Inbox as well and must stay there; the second has this label
  // alone.
  const auto [kept_message, kept_thread] = deliver("Sam <sam@example.com>", {"INBOX", label});
  const auto [draft_message, draft_thread] = deliver("Sam <sam@example.com>", {label});
  fetch_mailbox();
  // The second message is the store's local draft record of a Gmail draft in this label only.
  const nova::data::ObjectId draft = stack().perform_sync([&](Transaction& t) {
    // Replaces the fetched message with a local draft that takes over its account, folders, thread
    // and Gmail id. The copying has to come before the deletion, since the values are read from
    // the fetched object.
    VLMMessage fetched = VLMMessage::fetch_one(
        t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == draft_message));
    VLMLocalMessage local = VLMLocalMessage::create(t);
    local.set_account(fetched.account());
    local.set_sender(fetched.account());
    local.set_local_draft(1);
    local.set_draft_is_online(1);
    local.set_gmailMessageId(draft_message);
    local.set_folders(fetched.folders());
    local.set_thread(fetched.thread());
    VLMMessageUtility::delete_message(fetched, t);
    // The id outlives the transaction and lets the check below find the same record again.
    return local.object_id();
  });

  EXPECT_FALSE(empty_command(vlm_action_type::archive_all, folder_ref(label)));
  EXPECT_EQ(fake_count(label), 0);
  EXPECT_TRUE(fake_labels(kept_thread).count("INBOX"));
  stack().perform_read([&](Transaction& t) {
    std::set<std::string> folders;
    const VLMMessage kept =
        VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == kept_message));
    for (const VLMFolder& f : kept.folders()) folders.insert(f.gmailLabelId().value_or(""));
    EXPECT_TRUE(folders.count("INBOX"));
    EXPECT_FALSE(folders.count(label));
    const VLMLocalMessage local(t.object(draft));
    ASSERT_TRUE(local);
    // The draft's record stays in the store but is marked as deleted and no longer online, whereas
    // the ordinary message merely loses the folder.
    EXPECT_EQ(local.local_deleted_draft(), 1);
    EXPECT_EQ(local.draft_is_online(), 0);
  });
}

TEST_F(EmptyingNetTest, CleanAllDeletesTheMessagesAndTheirEmptyThreads) {
  const std::string label = make_label("Old");
  const auto [first_message, first_thread] = deliver("Sam <sam@example.com>", {label});
  const auto [second_message, second_thread] = deliver("Sam <sam@example.com>", {label});
  fetch_mailbox();
  EXPECT_FALSE(empty_command(vlm_action_type::clean_all, folder_ref(label)));
  // Two messages fit into one pass of 200, so one batchDelete is enough.
  EXPECT_EQ(calls("gmail.users.messages.batchDelete").size(), 1u);
  EXPECT_EQ(fake_count(label), 0);
  stack().perform_read([&](Transaction& t) {
    for (const std::string& id : {first_message, second_message})
      EXPECT_FALSE(VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == id)));
    // Each thread held just the one deleted message, so nothing is left to keep it in the store.
    EXPECT_FALSE(thread(t, first_thread));
    EXPECT_FALSE(thread(t, second_thread));
  });
}

TEST_F(EmptyingNetTest, ALabelReadFailingForGoodWritesNothing) {
  const std::string label = make_label("Unreadable");
  generate(2, {label});
  client().control("DELETE", "/_fake/requests");
  // Faults the read of the label itself, not the message list. The command has to stop there: no
  // list, no write, both messages still labelled and the record failed.
  client().control("POST", "/_fake/faults", {{"path", gmail + "/labels/" + label}, {"status", 404}, {"count", -1}});

  const std::optional<VLMError> error = empty_command(vlm_action_type::archive_all, folder_ref(label));
  ASSERT_TRUE(error);
  EXPECT_EQ(count_requests("gmail.users.messages.list"), 0);
  EXPECT_EQ(count_requests("gmail.users.messages.batchModify"), 0);
  EXPECT_EQ(fake_count(label), 2);
  EXPECT_EQ(outcome_of("action_archive_all").substr(0, 2), "4 ");
}

TEST_F(EmptyingNetTest, AFailedPassStopsItsFolderTheNextIsEmptiedAndTheCommandFails) {
  const VLMShadowRef<VLMFolder> unified = unified_inbox_with_bob();
  generate(450, {"INBOX"});
  generate(5, {"INBOX"}, bob_mail);
  client().control("DELETE", "/_fake/requests");
  // Lets two writes through and fails the third once. Alice's Inbox comes first, so her third pass
  // takes the fault and Bob's write is unaffected. The status must be one that is not retried:
  // with a count of 1, a second try would succeed and hide the failure.
  client().control("POST", "/_fake/faults",
                   {{"path", gmail + "/messages/batchModify"}, {"status", 400}, {"skip", 2}, {"count", 1}});
  // Has to exist before the command runs, so that the error line logged during the emptying is
  // caught.
  LogCapture log;

  const std::optional<VLMError> error = empty_command(vlm_action_type::archive_all, unified);
  ASSERT_TRUE(error);
  EXPECT_NE(log.text().find("VLMCleanLabelFromMessagesSingleConnOperation run error "), std::string::npos);
  std::map<std::string, int> lists;
  for (const auto& list : calls("gmail.users.messages.list")) ++lists[list.value("account", "")];
  // Alice: two passes done, the third failed at its write; Bob: one pass and the empty one.
  EXPECT_EQ(lists[alice_mail], 3);
  EXPECT_EQ(lists[bob_mail], 2);
  // Of at least 450 messages, two passes took off 400, so at least 50 are still there.
  EXPECT_GT(fake_count("INBOX"), 0);
  EXPECT_EQ(fake_count("INBOX", bob_mail), 0);
  const std::string outcome = outcome_of("action_archive_all");
  EXPECT_EQ(outcome.substr(0, 2), "4 ") << outcome;
  // Beyond the failed state, the record must hold an error text; "-" stands for none.
  EXPECT_NE(outcome, "4 -");
}

TEST_F(EmptyingNetTest, ALabelGmailKeepsEndsItsFolderWithAnError) {
  // Gmail does not let SENT be taken off a message, so the write is accepted and the label stays.
  generate(3, {"SENT"});
  client().control("DELETE", "/_fake/requests");
  const std::optional<VLMError> error = empty_command(vlm_action_type::archive_all, folder_ref("SENT"));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), VLMCleanLabelFromMessagesSingleConnOperation::label_kept_domain);
  // The second pass lists the same messages again and its write changes nothing either. The
  // operation has to notice this and end with its own error domain, because waiting for an empty
  // list would never finish.
  EXPECT_EQ(calls("gmail.users.messages.list").size(), 2u);
  EXPECT_EQ(calls("gmail.users.messages.batchModify").size(), 2u);
  EXPECT_GT(fake_count("SENT"), 0);
}

}  // namespace
