// A command whose Gmail call fails is taken up again by the retry rounds, end to end against
// google-fake on a manual clock: an archive that fails once reaches Gmail at the next round; one
// that fails every time stops after five rounds, shows its row again and reads as failed in the
// actions window.
#include "ActionNetTest.h"
#include "Actions/Window/VLMActionRowTexts.h"
#include "Core/Dates/VLMDateFormatter.h"

#include <gtest/gtest.h>

using namespace nova::test;

namespace {

class RetryNetTest : public ActionNetTest {
 protected:
  // A read Inbox thread of Alice's, stored; its Gmail id.
  std::string inbox_thread() {
    const std::string thread_id = deliver("Sam <sam@example.com>", {"INBOX"}).second;
    fetch_mailbox();
    return thread_id;
  }
  // Its modify call (a part of the archive's batch) answers 500, `count` times (-1: always).
  void fail_modify(const std::string& thread_id, int count) {
    client().control("POST", "/_fake/faults",
                     {{"path", gmail + "/threads/" + thread_id + "/modify"}, {"scope", "part"}, {"status", 500},
                      {"count", count}});
  }
  bool stored_in_inbox(const std::string& thread_id) {
    return stack().perform_read([&](Transaction& t) {
      return VLMThreadUtility::thread_has_folder_type(thread(t, thread_id), folder_type::inbox);
    });
  }
  // Waits for the round that made the modify call number `calls` to have written its outcome: the
  // record done or failed at that round's retry (the call of the first run is call 1). The state
  // alone could still be the previous round's failure while this round's call is already made.
  void wait_for_round(int calls) {
    const std::string retry = " " + std::to_string(calls - 1);
    wait_for_actions(
        [&] {
          const std::string state = last_state_and_retry();
          return count_requests("gmail.users.threads.modify") == calls && (state[0] == '3' || state[0] == '4') &&
                 state.substr(1) == retry;
        },
        "the round of call " + std::to_string(calls) + " never ended");
  }
  // The three lines of the actions window's row of the newest record.
  VLMActionRowTexts window_row() {
    const auto formatter = VLMDateFormatter::with_styles(VLMDateFormatter::Style::short_style,
                                                         VLMDateFormatter::Style::short_style);
    return stack().perform_read([&](Transaction& t) {
      return vlm_action_row_texts(VLMAction::fetch(t, VLMAction::request()).back(), *formatter);
    });
  }
};

TEST_F(RetryNetTest, AnArchiveFailingOnceReachesGmailAtTheNextRound) {
  const std::string thread_id = inbox_thread();
  fail_modify(thread_id, 1);
  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}));
  const std::string failure = last_outcome();
  // Open for the retry round: the store unchanged, the row still hidden.
  ASSERT_EQ(failure.substr(0, 9), "failed 0 ") << failure;
  EXPECT_TRUE(stored_in_inbox(thread_id));
  EXPECT_FALSE(shown_rows(thread_id).count("INBOX"));
  EXPECT_TRUE(fake_labels(thread_id).count("INBOX"));

  start_retry_timer();
  wait_for_round(2);
  // A record that succeeds on a retry keeps the text of its earlier failure.
  EXPECT_EQ(last_outcome(), "done 1 " + failure.substr(9));
  EXPECT_EQ(last_state_and_retry(), "3 1");
  EXPECT_FALSE(fake_labels(thread_id).count("INBOX"));
  EXPECT_FALSE(stored_in_inbox(thread_id));
  EXPECT_FALSE(shown_rows(thread_id).count("INBOX"));
}

TEST_F(RetryNetTest, AnArchiveFailingEveryTimeIsShownFailedOnceItsFiveRetriesAreUsed) {
  const std::string thread_id = inbox_thread();
  fail_modify(thread_id, -1);
  EXPECT_FALSE(command(vlm_action_type::archive, {thread_id}));
  const std::string failure = last_outcome();
  ASSERT_EQ(failure.substr(0, 9), "failed 0 ") << failure;

  start_retry_timer();
  wait_for_round(2);
  for (int round = 2; round <= 5; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(last_state_and_retry(), "4 " + std::to_string(round - 1));
    EXPECT_EQ(last_outcome().substr(0, 9), "failed 0 ");
    EXPECT_FALSE(shown_rows(thread_id).count("INBOX"));
    next_retry_round();
    wait_for_round(round + 1);
  }
  // Final: no more runs, the store and Gmail as before the command, the row back in the Inbox.
  EXPECT_EQ(last_state_and_retry(), "4 5");
  EXPECT_EQ(last_outcome().substr(0, 9), "failed 1 ");
  EXPECT_TRUE(stored_in_inbox(thread_id));
  EXPECT_TRUE(fake_labels(thread_id).count("INBOX"));
  EXPECT_TRUE(shown_rows(thread_id).count("INBOX"));
  const VLMActionRowTexts row = window_row();
  EXPECT_EQ(row.title, "Archive - Error: " + failure.substr(9));
  EXPECT_NE(row.info.find("Retry: 5"), std::string::npos) << row.info;
  EXPECT_NE(row.info.find("State: failed, Retryable: true, Run: false,"), std::string::npos) << row.info;

  // A later round takes it up no more.
  manager->retry_tick();
  manager->action_local_queue.wait_until_all_operations_are_finished();
  wait_for_actions([] { return true; }, "the last round never ended");
  EXPECT_EQ(count_requests("gmail.users.threads.modify"), 6);
  EXPECT_EQ(last_state_and_retry(), "4 5");
}

}  // namespace
