// Opening threads end to end against google-fake: the messages counted opened and made read,
// the mark-as-read command that follows, the sender's rank, the order of the steps.
#include "Sync/Cycle/VLMAppCycleManager.h"
#include "ActionNetTest.h"
#include "Actions/Operations/VLMActionCommandRelay.h"
#include "Actions/Operations/VLMActionOpenMessageOperation.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Store/Actions/VLMActionUtility.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

// Opening a thread updates its messages in the store and, if some were unread, asks for a second
// command that marks the thread read at Gmail. That second command goes through the relay
// installed here, so open() returns only after the follow-up work has ended as well. The tests
// then read message states, action records and contact ranks from the store and the labels from
// the fake. Two tests go around open(): one builds the operation itself to see its steps, the
// other deletes the thread while the request is under way.
class OpenMessageNetTest : public ActionNetTest {
 protected:
  void SetUp() override {
    ActionNetTest::SetUp();
    // The manager is used only after the base set-up has run.
    manager->install_command_relay();
  }
  void TearDown() override {
    // The relay is removed first and the main queue emptied next, so that work already queued
    // there runs while the fixture still stands.
    VLMActionCommandRelay::install(nullptr);
    nova::drain_main_queue();
    ActionNetTest::TearDown();
  }

  // Runs the open command, then the commands it asked for, to their end.
  std::optional<VLMError> open(const std::vector<std::string>& thread_ids) {
    std::optional<VLMError> error = command(vlm_action_type::open_message, thread_ids);
    // The waits follow the path of the work: the main queue hands on the commands asked for, which
    // then pass through the local and remote queues and may end in a folder refresh. Waiting in
    // another order could return while a later queue is still being filled.
    nova::drain_main_queue();
    manager->action_local_queue.wait_until_all_operations_are_finished();
    manager->action_remote_queue.wait_until_all_operations_are_finished();
    VLMAppCycleManager::shared()->info_folder_queue.wait_until_all_operations_are_finished();
    return error;
  }
  int rank(const std::string& mail) {
    return stack().perform_read([&](Transaction& t) {
      const auto contacts = VLMContactUtility::contacts_with_mail(mail, t);
      return contacts.empty() ? 0 : static_cast<int>(contacts.front().rank());
    });
  }
  // "opened/unread" of every message of the thread, by Gmail id order.
  std::vector<std::string> message_states(const std::string& thread_id) {
    return stack().perform_read([&](Transaction& t) {
      std::vector<std::string> states;
      for (const VLMMessage& m : thread(t, thread_id).messages())
        states.push_back(std::to_string(m.opened()) + "/" + std::to_string(m.unread()));
      return states;
    });
  }
  // Counts the stored records whatever their state, so a record that failed would count too.
  int mark_as_read_records() {
    return stack().perform_read([&](Transaction& t) {
      int n = 0;
      for (const VLMAction& a : VLMAction::fetch(t, VLMAction::request()))
        if (a.action_type().value_or("") == vlm_action_type_text(vlm_action_type::mark_as_read)) ++n;
      return n;
    });
  }
};

TEST_F(OpenMessageNetTest, AnUnreadThreadIsCountedReadAndMarkedReadAtGmail) {
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX", "UNREAD"});
  deliver("Sam <sam@example.com>", {"INBOX", "UNREAD"}, thread_id);
  const auto [draft, same] = deliver("Alice <alice@example.org>", {"DRAFT"}, thread_id);
  fetch_mailbox();
  stack().perform_sync([&](Transaction& t) {
    // The draft is flagged as deleted locally, which lets the test check that opening passes over
    // it.
    for (const VLMMessage& m : thread(t, thread_id).messages())
      if (m.gmailMessageId().value_or("") == draft) m.set_local_deleted_draft(1);
  });
  const int sam = rank("sam@example.com");

  EXPECT_FALSE(open({thread_id}));
  std::vector<std::string> states = message_states(thread_id);
  // Sorting makes the comparison independent of the order in which the thread gives its messages.
  std::sort(states.begin(), states.end());
  // The deleted draft stays "0/0", uncounted; both of Sam's messages go from unread to "1/0",
  // opened once and read.
  EXPECT_EQ(states, (std::vector<std::string>{"0/0", "1/0", "1/0"}));
  // Two unread messages in one thread still lead to a single mark-as-read record.
  EXPECT_EQ(mark_as_read_records(), 1);
  EXPECT_FALSE(fake_labels(thread_id).count("UNREAD"));
  // The rank rises by 1 for the opened thread, not by 2 for Sam's two messages.
  EXPECT_EQ(rank("sam@example.com"), sam + 1);
}

TEST_F(OpenMessageNetTest, AReadThreadOnlyRanksItsSender) {
  const auto [first, thread_id] = deliver("Sam <sam@example.com>", {"INBOX"});
  fetch_mailbox();
  const int sam = rank("sam@example.com");
  EXPECT_FALSE(open({thread_id}));
  // A message that was already read is not counted as opened, yet the sender's rank below still
  // rises.
  EXPECT_EQ(message_states(thread_id), std::vector<std::string>{"0/0"});
  EXPECT_EQ(mark_as_read_records(), 0);
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 0);
  EXPECT_EQ(rank("sam@example.com"), sam + 1);
  EXPECT_EQ(last_outcome(), "done 1 -");
}

TEST_F(OpenMessageNetTest, TwoThreadsRunOpenRankOpenRankClose) {
  const auto [a, first] = deliver("Sam <sam@example.com>", {"INBOX"});
  const auto [b, second] = deliver("Kim <kim@example.com>", {"INBOX"});
  fetch_mailbox();
  // The record is built by hand instead of through command(), so that the test holds the operation
  // and can look at its children.
  auto shadow = stack().perform_sync([&](Transaction& t) {
    VLMAction record = VLMActionUtility::create_action(vlm_action_type::open_message, t);
    record.set_action_account(account->account.in(t));
    record.set_action_threads({thread(t, first), thread(t, second)});
    return VLMActionShadow::make(record);
  });
  auto op = std::make_shared<VLMActionOpenMessageOperation>();
  op->action_shadow = shadow;
  std::vector<std::string> steps;
  // The children are listed when the operation completes, by which time all its steps have been
  // added. The block writes to a local vector, so run() has to finish before the vector is read.
  op->set_complete_block([&](VLMBaseOperation& done) {
    for (const auto& child : done.children_ops()) steps.push_back(child->class_name());
  });
  run(std::vector<VLMOperationPtr>{op});
  // Each thread gives an open step and a rank step, in the order the threads were set on the
  // record; one closing step follows for both, making five.
  EXPECT_EQ(steps, (std::vector<std::string>{"VLMInterfaceOpenMessageDataOperation", "VLMContactRankDataOperation",
                                             "VLMInterfaceOpenMessageDataOperation", "VLMContactRankDataOperation",
                                             "VLMInterfaceOpenMessageCompleteDataOperation"}));
}

TEST_F(OpenMessageNetTest, AVanishedThreadFailsTheRecord) {
  const auto [message, thread_id] = deliver("Sam <sam@example.com>", {"INBOX", "UNREAD"});
  fetch_mailbox();
  auto info = stack().perform_read([&](Transaction& t) {
    auto request = std::make_shared<VLMRunActionInfo>(VLMShadowRef<VLMFolder>(folder(t, "INBOX")));
    request->action_type = vlm_action_type::open_message;
    request->threads = VLMRunActionInfo::Refs<VLMThread>{VLMShadowRef<VLMThread>(thread(t, thread_id))};
    return request;
  });
  // The promise is shared with the answer block, so it outlives this test's scope if the answer
  // comes after the wait below has given up.
  auto answered = std::make_shared<std::promise<std::optional<VLMError>>>();
  info->block = [answered](const std::optional<VLMError>& error) { answered->set_value(error); };
  // The request is built while the thread still exists; this block then deletes it, so the open
  // step looks for a thread that is gone.
  info->local_block = [&] {
    stack().perform_sync([&](Transaction& t) { t.delete_object(thread(t, thread_id).object()); });
  };
  manager->run(info);
  auto future = answered->get_future();
  // Stopping here on a timeout matters, since get() would otherwise block without limit.
  ASSERT_EQ(future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  const std::optional<VLMError> error = future.get();
  ASSERT_TRUE(error);
  EXPECT_TRUE(error->is(data_error::missing_thread)) << error->text();
  EXPECT_EQ(last_outcome().substr(0, 6), "failed");
}

}  // namespace
