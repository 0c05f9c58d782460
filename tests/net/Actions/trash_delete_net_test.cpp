// Trash and permanent delete end to end against google-fake, local drafts among the messages,
// and the counters refreshed after a trash.
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "ActionNetTest.h"
#include "Actions/Operations/VLMActionRefreshFolderLaunchDataOperation.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using namespace nova::test;
using nova::data::Key;

namespace {

// Runs trash, delete and archive commands on threads held by the fake, then compares the server's
// request log and the store with what the command should leave. A thread is delivered before the
// mailbox is fetched, since the store learns of it through the fetch; a local draft is added after
// that, because it attaches to the stored thread. Both helpers work on the store alone: one
// creates the draft and hands back its object id, the other reads that id in a new transaction and
// turns the draft into a string to compare.
class TrashDeleteNetTest : public ActionNetTest {
 protected:
  // A local draft of Alice in the thread, in the given folders, saved online; its store id.
  nova::data::ObjectId add_local_draft(const std::string& thread_id, const std::vector<std::string>& labels,
                                       bool deleted = false) {
    return stack().perform_sync([&](Transaction& t) {
      VLMLocalMessage draft = VLMLocalMessage::create(t);
      draft.set_account(account->account.in(t));
      draft.set_sender(account->account.in(t));
      draft.set_local_draft(1);
      draft.set_draft_is_online(1);
      draft.set_local_deleted_draft(deleted ? 1 : 0);
      // The flag picks the ids, "local-draft-live" with "r-draft-live" or the same pair ending in
      // "deleted", so two drafts with the same flag in one test would share both ids.
      draft.set_gmailMessageId(std::string("local-draft-") + (deleted ? "deleted" : "live"));
      // Saved online already, so the command makes no upload record for it.
      draft.set_draft_gmailMessageId(std::string("r-draft-") + (deleted ? "deleted" : "live"));
      draft.set_date(t.now());
      std::vector<VLMFolder> folders;
      for (const auto& label : labels) folders.push_back(folder(t, label));
      draft.set_folders(folders);
      draft.set_thread(thread(t, thread_id));
      // Comes after set_folders because the flags are worked out from the draft's folders.
      VLMMessageUtility::flags_from_folders(draft, true, t);
      return draft.object_id();
    });
  }
  // "<local_deleted_draft> <draft_is_online> [label ids]" of a local draft.
  std::string draft_state(nova::data::ObjectId id) {
    // A comma follows the last label id too, so a draft in Trash alone ends in "[TRASH,]" and one
    // in no folder in "[]". A folder without a label id shows as "?".
    return stack().perform_read([&](Transaction& t) {
      const VLMLocalMessage draft = VLMLocalMessage::cast(t.object(id));
      std::string text = std::to_string(draft.local_deleted_draft()) + " " + std::to_string(draft.draft_is_online()) + " [";
      for (const VLMFolder& f : draft.folders()) text += f.gmailLabelId().value_or("?") + ",";
      return text + "]";
    });
  }
};

TEST_F(TrashDeleteNetTest, ATrashedThreadEndsInTrashAlone) {
  const std::string work = label_id_of("Work");
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  // This message is in Trash already and also holds Work, so the test shows that the command takes
  // other labels off it too, not just the Inbox off the first message.
  deliver("Sam <sam@example.com>", {"TRASH", work}, thread_id);
  fetch_mailbox();
  ASSERT_TRUE(shown_rows(thread_id).count("INBOX"));

  EXPECT_FALSE(command(vlm_action_type::trash, {thread_id}));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(count_requests("gmail.users.threads.trash"), 1);
  EXPECT_EQ(shown_rows(thread_id), std::set<std::string>{"TRASH"});
  stack().perform_read([&](Transaction& t) {
    for (const VLMMessage& message : thread(t, thread_id).messages()) {
      ASSERT_EQ(message.folders_count(), 1u);
      EXPECT_EQ(message.folders().front().gmailLabelId(), "TRASH");
      EXPECT_EQ(message.trash(), 1);
    }
  });
  // The vectors are compared in order: Trash first, then the Inbox. Work is not among them
  // although a message lost it.
  EXPECT_EQ(counters_refreshed(), (std::vector<std::string>{"TRASH", "INBOX"}));
}

TEST_F(TrashDeleteNetTest, ATrashedLocalDraftIsMarkedDeleted) {
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // Stored with deleted 0 and online 1; the trash has to turn both round and swap DRAFT for TRASH,
  // which gives "1 0 [TRASH,]" below.
  const auto draft = add_local_draft(thread_id, {"DRAFT"});
  ASSERT_EQ(stack().perform_read([&](Transaction& t) { return thread(t, thread_id).has_local_draft(); }), 1);
  EXPECT_FALSE(command(vlm_action_type::trash, {thread_id}));
  EXPECT_EQ(draft_state(draft), "1 0 [TRASH,]");
  EXPECT_EQ(stack().perform_read([&](Transaction& t) { return thread(t, thread_id).has_local_draft(); }), 0);
}

TEST_F(TrashDeleteNetTest, TrashingWithAnotherAccountSelectedRefreshesThisAccountsFolder) {
  auto bob = store_account(bob_mail, 1);
  auto list = std::make_shared<VLMListFoldersConnOperation>();
  list->account_shadow = bob;
  // Bob's folders have to be in the store before his Inbox can be published below.
  run(std::vector{list});
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // Publishes Bob's Inbox while the command acts on Alice's thread. Both accounts have a label
  // "INBOX", so the list below pairs the label with the account to tell whose counter was
  // refreshed.
  stack().perform_read([&](Transaction& t) {
    VLMPublishedFolder::shared()->set_folder(
        VLMShadowRef<VLMFolder>(VLMAccountUtility::folder_with_label_id(bob->account.in(t), "INBOX")));
  });
  EXPECT_FALSE(command(vlm_action_type::trash, {thread_id}));
  std::vector<std::string> alice_refreshed;
  for (const auto& request : requests())
    if (request.value("api_method", "") == "gmail.users.labels.get")
      alice_refreshed.push_back(request.value("account", "") + " " + request.value("path", "").substr(request.value("path", "").rfind('/') + 1));
  EXPECT_EQ(alice_refreshed, (std::vector<std::string>{alice_mail + " TRASH", alice_mail + " INBOX"}));
}

TEST_F(TrashDeleteNetTest, ADeleteRemovesTheMessagesAndWhatTheyLeaveOrphaned) {
  const auto [first, thread_id] = deliver("Dee <dee@example.com>", {"INBOX"});
  deliver("Dee <dee@example.com>", {"INBOX"}, thread_id);
  fetch_mailbox();
  const auto count_of = [&](const nova::data::FetchRequest& request) {
    return stack().perform_read([&](Transaction& t) { return t.count(request); });
  };
  // Taken before the delete because only the difference counts: the thread has two messages, so
  // two ids must go.
  const std::size_t message_ids = count_of(VLMMessageId::request());
  // Without this the later check for no address would pass even if the sender had never been
  // stored.
  ASSERT_GT(count_of(VLMAddress::request().where(Key("mail") == "dee@example.com")), 0u);

  EXPECT_FALSE(command(vlm_action_type::delete_, {thread_id}));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(count_requests("gmail.users.threads.delete"), 1);
  EXPECT_EQ(count_of(VLMMessage::request().where(Key("gmailThreadId") == thread_id)), 0u);
  EXPECT_FALSE(stack().perform_read([&](Transaction& t) { return static_cast<bool>(thread(t, thread_id)); }));
  EXPECT_EQ(count_of(VLMAddress::request().where(Key("mail") == "dee@example.com")), 0u);
  EXPECT_EQ(count_of(VLMMessageId::request()), message_ids - 2);
  EXPECT_TRUE(counters_refreshed().empty());
}

TEST_F(TrashDeleteNetTest, ThreadModeLeavesDeletedDraftsAloneMessageModeChangesThem) {
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // Already marked deleted and still in the Inbox. Named through its thread, it must come out of
  // the archive unchanged as "1 1 [INBOX,]"; named as a message it becomes "1 0 []", losing the
  // Inbox and its online mark.
  const auto draft = add_local_draft(thread_id, {"INBOX"}, true);
  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}));
  EXPECT_EQ(draft_state(draft), "1 1 [INBOX,]");
  // The same draft named as a message: Gmail knows no such message (404), the store changes it.
  EXPECT_FALSE(command(vlm_action_type::archive, {}, "INBOX", [&](VLMRunActionInfo& info, Transaction& t) {
    info.messages = VLMRunActionInfo::Refs<VLMMessage>{VLMShadowRef<VLMMessage>(VLMMessage(t.object(draft)))};
  }));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_EQ(draft_state(draft), "1 0 []");
}

TEST_F(TrashDeleteNetTest, NoKnownLabelLeftIsLogged) {
  LogCapture log;
  // With no folder published and a label id that this test gives to no folder, the step has
  // nothing to refresh. It must end without an error, log that and queue no operation.
  VLMPublishedFolder::shared()->set_folder({});
  auto step = std::make_shared<VLMActionRefreshFolderLaunchDataOperation>();
  step->account_shadow = account;
  step->refresh_only_info = true;
  step->folder_id = std::vector<std::string>{"Label_gone"};
  run(std::vector{step});
  EXPECT_FALSE(step->error());
  EXPECT_NE(log.text().find("VLMActionRefreshFolderLaunchDataOperation no folders"), std::string::npos);
  EXPECT_EQ(VLMAppCycleManager::shared()->info_folder_queue.operation_count(), 0u);
}

}  // namespace
