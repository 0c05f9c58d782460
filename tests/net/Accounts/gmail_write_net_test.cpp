// The Gmail write operations against google-fake: what goes out, what the mailbox then holds,
// and what the operations finish with.
#include "Accounts/Google/VLMGmailUtility.h"
#include "Accounts/Google/VLMMessageBatchDeleteGmailOperation.h"
#include "Accounts/Google/VLMMessageBatchModifyGmailOperation.h"
#include "Accounts/Google/VLMThreadDeleteGmailOperation.h"
#include "Accounts/Google/VLMThreadMessageModifyGmailOperation.h"
#include "Accounts/Google/VLMThreadTrashGmailOperation.h"
#include "AccountNetTest.h"

#include <gtest/gtest.h>

using namespace nova::test;
using nova::google::BatchResult;
using nlohmann::json;

namespace {

// Signs Alice in once per test and hands the same account shadow to every operation made with
// op(). The helpers talk to the server directly, so mailbox checks do not depend on the operations
// under test.
class GmailWriteNetTest : public AccountNetTest {
 protected:
  void SetUp() override {
    AccountNetTest::SetUp();
    shadow_ = signed_in_shadow(alice_mail);
  }

  // Delivers `count` messages to alice, each in a thread of its own, in the Inbox.
  std::vector<std::pair<std::string, std::string>> deliver(int count) {
    // Kept in delivery order, so delivered[i] is the message with the subject "Note i"; first is
    // its thread, second the message itself.
    std::vector<std::pair<std::string, std::string>> delivered;  // (thread, message)
    for (int i = 0; i < count; ++i) {
      const std::string raw = "From: Sender <sender@example.com>\r\nTo: alice@example.org\r\nSubject: Note " +
                              std::to_string(i) + "\r\nMessage-ID: <note-" + std::to_string(i) +
                              "@example.com>\r\n\r\nBody " + std::to_string(i) + "\r\n";
      const json answer = client().control("POST", "/_fake/accounts/alice@example.org/messages",
                                           {{"raw", raw}, {"labelIds", {"INBOX", "UNREAD"}}});
      delivered.emplace_back(answer.at("threadId"), answer.at("id"));
    }
    // Empties the request log, so that later counts cover only what the test does after the
    // delivery.
    client().control("DELETE", "/_fake/requests");
    return delivered;
  }

  // Reads the labels from the server as they are now. A message without any labels gives an empty
  // list.
  std::vector<std::string> labels_of(const std::string& message) {
    const json body = ok(gmail + "/messages/" + message + "?format=minimal");
    return body.value("labelIds", std::vector<std::string>{});
  }

  static bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
  }

  // Works for any operation type with an account_shadow; the caller fills in the ids and labels
  // before running it.
  template <class Op>
  std::shared_ptr<Op> op() {
    auto made = std::make_shared<Op>();
    made->account_shadow = shadow_;
    return made;
  }

  std::shared_ptr<VLMAccountShadow> shadow_;
};

}  // namespace

TEST_F(GmailWriteNetTest, AModifyOfTwentyFiveThreadsIsOneBatchOfTwentyFiveAndTheLabelsChange) {
  const auto delivered = deliver(25);
  auto modify = op<VLMThreadMessageModifyGmailOperation>();
  // The loop below appends through thread_id, so it has to hold a vector first.
  modify->thread_id = std::vector<std::string>{};
  for (const auto& [thread, message] : delivered) modify->thread_id->push_back(thread);
  modify->folder_add_id = std::vector<std::string>{"STARRED"};
  modify->folder_remove_id = std::vector<std::string>{"INBOX"};
  run(std::vector{modify});
  ASSERT_FALSE(modify->error()) << modify->error()->text();
  const std::optional<BatchResult> result = modify->result().as<BatchResult>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->successes.size(), 25u);
  EXPECT_TRUE(result->failures.empty());

  // The log holds the batch call itself and also an entry for each call inside it, marked by a
  // "batch" field. 25 threads therefore give one "batch" entry with batch_parts 25 and 25 entries
  // for threads.modify. Other requests match neither branch.
  int batches = 0, parts = 0;
  for (const auto& request : requests()) {
    if (request.value("api_method", "") == "batch") {
      ++batches;
      EXPECT_EQ(request.value("batch_parts", 0), 25);
    } else if (request.contains("batch")) {
      ++parts;
      EXPECT_EQ(request.value("api_method", ""), "gmail.users.threads.modify");
    }
  }
  EXPECT_EQ(batches, 1);
  EXPECT_EQ(parts, 25);
  for (const auto& [thread, message] : delivered) {
    const auto labels = labels_of(message);
    EXPECT_FALSE(has(labels, "INBOX")) << message;
    EXPECT_TRUE(has(labels, "STARRED")) << message;
    // UNREAD was neither added nor removed, so it must survive the change.
    EXPECT_TRUE(has(labels, "UNREAD")) << message;
  }
}

TEST_F(GmailWriteNetTest, MessageModeAndAnEmptyLabelListChangeOnlyWhatWasAsked) {
  const auto delivered = deliver(2);
  auto read = op<VLMThreadMessageModifyGmailOperation>();
  read->message_mode = true;
  read->thread_id = std::vector<std::string>{delivered[1].first};  // not used in message mode
  read->message_id = std::vector<std::string>{delivered[0].second};
  // An empty list, as opposed to none at all, must add nothing and must not make the operation
  // fail.
  read->folder_add_id = std::vector<std::string>{};
  read->folder_remove_id = std::vector<std::string>{"UNREAD"};
  run(std::vector{read});
  ASSERT_FALSE(read->error()) << read->error()->text();
  // Delivered with INBOX and UNREAD, less UNREAD, leaves exactly INBOX.
  EXPECT_EQ(labels_of(delivered[0].second), (std::vector<std::string>{"INBOX"}));
  // The second message's thread was given in thread_id; had message mode used it, this message
  // would have lost UNREAD.
  EXPECT_TRUE(has(labels_of(delivered[1].second), "UNREAD"));
  EXPECT_EQ(count_requests("gmail.users.messages.modify"), 1);
}

TEST_F(GmailWriteNetTest, TrashAndPermanentDeleteFinishWithTheirBatchResults) {
  const auto delivered = deliver(3);
  auto trash = op<VLMThreadTrashGmailOperation>();
  // The third message is left alone here, so that it still exists for the mixed delete further
  // down.
  trash->thread_id = std::vector<std::string>{delivered[0].first, delivered[1].first};
  run(std::vector{trash});
  ASSERT_FALSE(trash->error()) << trash->error()->text();
  EXPECT_EQ(trash->result().get<BatchResult>()->successes.size(), 2u);
  // Trashing only changes labels: the message can still be read, unlike after the permanent delete
  // below.
  EXPECT_TRUE(has(labels_of(delivered[0].second), "TRASH"));

  // Every entry answers 204 without a body: done, and the result is empty.
  auto gone = op<VLMThreadDeleteGmailOperation>();
  gone->thread_id = std::vector<std::string>{delivered[0].first, delivered[1].first};
  // Entries of threads the server does not know answer 404: those failures stay.
  auto unknown = op<VLMThreadDeleteGmailOperation>();
  unknown->message_mode = true;
  // One message that exists and one id that was never delivered, so a single batch has both a
  // success and a failure.
  unknown->message_id = std::vector<std::string>{delivered[2].second, "ffffffffffff"};
  // The two operations touch different messages, so their order does not matter.
  run(std::vector{gone, unknown});
  ASSERT_FALSE(gone->error()) << gone->error()->text();
  const std::optional<BatchResult> empty = gone->result().as<BatchResult>();
  // The result is present but holds nothing, unlike the bulk calls, which finish with no result at
  // all.
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->successes.empty() && empty->failures.empty());
  // Deleting the thread took its message along. The status itself is checked, hence a plain get
  // instead of labels_of.
  EXPECT_EQ(client().get(gmail + "/messages/" + delivered[0].second, token()).status, 404);

  ASSERT_FALSE(unknown->error()) << unknown->error()->text();
  const std::optional<BatchResult> kept = unknown->result().as<BatchResult>();
  ASSERT_TRUE(kept);
  // With a failure in the batch the successes are kept too: of two entries, one answered 204 and
  // one 404, giving one of each.
  EXPECT_EQ(kept->successes.size(), 1u);
  ASSERT_EQ(kept->failures.size(), 1u);
  EXPECT_EQ(kept->failures.begin()->second.code, 404);
  // The actions read it as a 404 failure (which they do not count against the action).
  const auto errors = VLMGmailUtility::batch_errors(*kept);
  // Only the failed entry becomes an error; the successful one adds none.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code(), 404);
}

TEST_F(GmailWriteNetTest, BulkCallsAnswerWithoutABodyAndChangeTheMailbox) {
  const auto delivered = deliver(3);
  auto modify = op<VLMMessageBatchModifyGmailOperation>();
  modify->message_id = std::vector<std::string>{delivered[0].second, delivered[1].second};
  modify->folder_add_id = std::vector<std::string>{"IMPORTANT"};
  auto remove = op<VLMMessageBatchDeleteGmailOperation>();
  remove->message_id = std::vector<std::string>{delivered[2].second};
  // The base type is spelled out because the two operations have different types, from which the
  // vector's element type could not be deduced.
  run(std::vector<std::shared_ptr<VLMQueryServiceConnGmailOperation>>{modify, remove});
  for (const auto& done : {std::shared_ptr<VLMQueryServiceConnGmailOperation>(modify),
                           std::shared_ptr<VLMQueryServiceConnGmailOperation>(remove)}) {
    EXPECT_FALSE(done->error()) << done->error()->text();
    EXPECT_FALSE(done->result().has_value());  // Gmail's 204 has no body
  }
  EXPECT_TRUE(has(labels_of(delivered[0].second), "IMPORTANT"));
  EXPECT_TRUE(has(labels_of(delivered[1].second), "IMPORTANT"));
  EXPECT_EQ(client().get(gmail + "/messages/" + delivered[2].second, token()).status, 404);
  // Two messages were changed with a single call, not with one call per message.
  EXPECT_EQ(count_requests("gmail.users.messages.batchModify"), 1);
  EXPECT_EQ(count_requests("gmail.users.messages.batchDelete"), 1);
}
