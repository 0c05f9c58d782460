// Label-changing commands end to end against google-fake: one batch of modify calls, the
// store's folders and rows, the outcome, the counters refreshed afterwards.
#include "ActionNetTest.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

// Each test delivers mail to google-fake, fetches it into the store, runs one or more commands and
// then compares what the rows show, what labels the fake holds and what the newest record says.
// The fetch has to come before the command, because the command works on threads already stored.
// The outcome text is a state, a digit, then the failure's text or a dash, so "done 1 -" is a
// success without an error.
class LabelActionNetTest : public ActionNetTest {};

TEST_F(LabelActionNetTest, ArchiveFromTheInbox) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // Without this check the missing row at the end would prove nothing: the thread might never have
  // been shown in the Inbox.
  ASSERT_TRUE(shown_rows(thread_id).count("INBOX"));

  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}));
  // The modify call travels as a part inside the batch, and the fake counts both, so one archived
  // thread gives one of each.
  EXPECT_EQ(count_requests("batch"), 1);
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 1);
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_FALSE(shown_rows(thread_id).count("INBOX"));
  EXPECT_FALSE(fake_labels(thread_id).count("INBOX"));
  // The Inbox is both the folder removed and the one selected: refreshed once.
  EXPECT_EQ(counters_refreshed(), std::vector<std::string>{"INBOX"});
}

TEST_F(LabelActionNetTest, ReadAndUnreadRefreshNoCounters) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX", "UNREAD"});
  fetch_mailbox();
  EXPECT_FALSE(command(vlm_action_type::mark_as_read, {thread_id}));
  EXPECT_FALSE(fake_labels(thread_id).count("UNREAD"));
  EXPECT_FALSE(command(vlm_action_type::mark_as_unread, {thread_id}));
  EXPECT_TRUE(fake_labels(thread_id).count("UNREAD"));
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 2);
  // Not even the selected Inbox is refreshed here, unlike after an archive.
  EXPECT_TRUE(counters_refreshed().empty());
}

TEST_F(LabelActionNetTest, AThreadGoneFromTheServerIsStillArchived) {
  const auto [gone_message, gone] = deliver("Sam <sam@example.com>", {"INBOX"});
  const auto [kept_message, kept] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // Only the first thread's part of the batch answers 404; the other part succeeds. The 404 counts
  // as nothing left to change, so the record ends done without an error text.
  fault_part(gone + "/modify", 404);
  EXPECT_FALSE(command(vlm_action_type::archive, {gone, kept}));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_FALSE(shown_rows(gone).count("INBOX"));
  EXPECT_FALSE(shown_rows(kept).count("INBOX"));
}

TEST_F(LabelActionNetTest, AFailureLaterInTheBatchLeavesTheStoreUnchanged) {
  std::vector<std::string> threads;
  for (int i = 0; i < 10; ++i) threads.push_back(deliver("Sam <sam@example.com>", {"INBOX"}).second);
  fetch_mailbox();
  // A 404 alone would still let threads[0] be archived, as the test above shows. Here the 500 on
  // threads[2] must hold back that change too, along with those of the eight threads whose calls
  // succeed.
  fault_part(threads[0] + "/modify", 404);
  fault_part(threads[2] + "/modify", 500);
  // The command answers without an error although the call failed; the failure is read from the
  // record alone.
  EXPECT_FALSE(command(vlm_action_type::archive, threads));
  const std::string outcome = last_outcome();
  // "failed 0 " is nine characters long; the error text after it is left out of the comparison.
  EXPECT_EQ(outcome.substr(0, 9), "failed 0 ") << outcome;
  // The record waits for the retry round: every thread keeps its Inbox folder, its row hidden.
  for (const std::string& thread_id : threads) {
    EXPECT_FALSE(shown_rows(thread_id).count("INBOX")) << thread_id;
    // The rows cannot tell a hidden thread from an archived one, so the thread's own folders are
    // asked.
    const bool in_inbox = stack().perform_read([&](Transaction& t) {
      return VLMThreadUtility::thread_has_folder_type(thread(t, thread_id), folder_type::inbox);
    });
    EXPECT_TRUE(in_inbox) << thread_id;
  }
}

TEST_F(LabelActionNetTest, ALabelChangeWithoutLabelsFails) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  // No callback fills in folders to add or remove, so the command has nothing to change.
  const std::optional<VLMError> error = command(vlm_action_type::modify_label, {thread_id});
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(action_error::missing_folderid));
  EXPECT_EQ(last_outcome(), "failed 0 " + VLMError(action_error::missing_folderid).localized_description());
  // The refusal comes before any network call.
  EXPECT_EQ(count_requests("batch"), 0);
}

TEST_F(LabelActionNetTest, StarringRanksEverySender) {
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  // Passing the first thread's id puts Kim's message into the same thread, giving it two senders.
  deliver("Kim <kim@example.com>", {"INBOX"}, thread_id);
  fetch_mailbox();
  const auto rank = [&](const std::string& mail) {
    return stack().perform_read([&](Transaction& t) {
      const auto contacts = VLMContactUtility::contacts_with_mail(mail, t);
      // A sender without a contact counts as rank 0, so the differences below still work.
      return contacts.empty() ? 0 : contacts.front().rank();
    });
  };
  const int sam = rank("sam@example.com");
  const int kim = rank("kim@example.com");
  EXPECT_FALSE(command(vlm_action_type::mark_as_starred, {thread_id}));
  EXPECT_EQ(rank("sam@example.com"), sam + 5);
  EXPECT_EQ(rank("kim@example.com"), kim + 5);
  EXPECT_TRUE(fake_labels(thread_id).count("STARRED"));
}

TEST_F(LabelActionNetTest, LabellingWithStarredSelectedRefreshesBoth) {
  const auto [message_id, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  const std::string work = label_id_of("Work");
  ASSERT_FALSE(work.empty());
  select("STARRED");
  // The callback completes the request inside a transaction, where the label's folder can be
  // looked up.
  EXPECT_FALSE(command(vlm_action_type::modify_label, {thread_id}, "INBOX", [&](VLMRunActionInfo& info, Transaction& t) {
    info.folders_add = VLMRunActionInfo::Refs<VLMFolder>{VLMShadowRef<VLMFolder>(folder(t, work))};
  }));
  EXPECT_EQ(last_outcome(), "done 1 -");
  EXPECT_TRUE(fake_labels(thread_id).count(work));
  EXPECT_TRUE(shown_rows(thread_id).count(work));
  // The changed label comes first and the selected folder second. The Inbox, though named in the
  // command, is not refreshed.
  EXPECT_EQ(counters_refreshed(), (std::vector<std::string>{work, "STARRED"}));
}

}  // namespace
