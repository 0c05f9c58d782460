// The queries the Gmail write operations build, the order of their checks, and how a permanent
// delete reads its batch result.
#include "Accounts/Google/VLMMessageBatchDeleteGmailOperation.h"
#include "Accounts/Google/VLMMessageBatchModifyGmailOperation.h"
#include "Accounts/Google/VLMThreadDeleteGmailOperation.h"
#include "Accounts/Google/VLMThreadMessageModifyGmailOperation.h"
#include "Accounts/Google/VLMThreadTrashGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using nova::google::BatchQuery;
using nova::google::BatchResult;
using nova::google::GoogleError;
using nova::google::Query;
using nova::google::ServiceQuery;
using nlohmann::json;

namespace {

using Ids = std::optional<std::vector<std::string>>;

// Returns the error of the build, or nothing when the query was built, so the caller decides which
// of the two is a failure. The query itself is dropped.
std::optional<VLMError> build_error(VLMQueryServiceConnGmailOperation& op) {
  try {
    op.build_query();
  } catch (const VLMError& error) {
    return error;
  }
  return std::nullopt;
}

// The expectation only records a failure; for a single query std::get then throws, which ends the
// test. The returned reference points into the query, so the query must outlive its use.
const BatchQuery& batch_of(const ServiceQuery& query) {
  EXPECT_TRUE(std::holds_alternative<BatchQuery>(query));
  return std::get<BatchQuery>(query);
}

// "METHOD path" of each batch entry.
std::vector<std::string> calls_of(const ServiceQuery& query) {
  std::vector<std::string> calls;
  for (const auto& part : batch_of(query).parts) calls.push_back(part.query.method + " " + part.query.path);
  return calls;
}

// An unset list and an empty one mean different things to the operation, so both can be passed
// here. The order is threads, messages, labels to add, labels to remove.
std::shared_ptr<VLMThreadMessageModifyGmailOperation> modify(Ids threads, Ids messages, Ids add, Ids remove,
                                                             bool message_mode) {
  auto op = std::make_shared<VLMThreadMessageModifyGmailOperation>();
  op->thread_id = std::move(threads);
  op->message_id = std::move(messages);
  op->folder_add_id = std::move(add);
  op->folder_remove_id = std::move(remove);
  op->message_mode = message_mode;
  return op;
}

}  // namespace

TEST(GmailWriteOperations, ChecksComeInTheOrderOfTheSteps) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<VLMQueryServiceConnGmailOperation>()> make;
    VLMError expected;
  };
  // The three forms of a list that the checks tell apart: not set, set without entries, and set
  // with one identifier. The lambdas below refer to them by reference, which holds because they
  // run inside this test.
  const Ids none;
  const Ids empty = std::vector<std::string>{};
  const Ids one = std::vector<std::string>{"18a"};
  const std::vector<Case> cases = {
      // A modify without labels fails on the labels first, whatever the identifiers.
      {"modify without labels or ids", [&] { return modify(none, none, none, none, false); }, action_error::missing_folderid},
      {"modify with empty label lists", [&] { return modify(one, one, empty, empty, false); }, action_error::missing_folderid},
      {"modify in message mode without messages", [&] { return modify(one, none, one, none, true); }, action_error::missing_messageid},
      {"modify in thread mode without threads", [&] { return modify(none, one, none, one, false); }, action_error::missing_threadid},
      {"modify of an empty thread list", [&] { return modify(empty, none, none, one, false); }, gmail_error::no_query},
      {"trash in message mode without messages",
       [&] {
         auto op = std::make_shared<VLMThreadTrashGmailOperation>();
         // Threads are given but the mode asks for messages: one kind of identifier must not stand
         // in for the other.
         op->thread_id = one;
         op->message_mode = true;
         return op;
       },
       action_error::missing_messageid},
      {"trash of an empty thread list",
       [&] {
         auto op = std::make_shared<VLMThreadTrashGmailOperation>();
         // A set but empty list passes the check for missing threads and fails only afterwards,
         // because no batch entry comes out of it. That is why the error is no_query and not
         // missing_threadid.
         op->thread_id = empty;
         return op;
       },
       gmail_error::no_query},
      {"delete in thread mode without threads",
       [&] {
         auto op = std::make_shared<VLMThreadDeleteGmailOperation>();
         // The mode is left at its default, which is thread mode, so the message given here does
         // not help and the threads are reported missing.
         op->message_id = one;
         return op;
       },
       action_error::missing_threadid},
      // A bulk modify with neither ids nor labels fails on the ids first.
      {"bulk modify without ids or labels", [] { return std::make_shared<VLMMessageBatchModifyGmailOperation>(); },
       action_error::missing_messageid},
      {"bulk modify without labels",
       [&] {
         auto op = std::make_shared<VLMMessageBatchModifyGmailOperation>();
         op->message_id = one;
         return op;
       },
       action_error::missing_folderid},
      {"bulk delete without ids", [] { return std::make_shared<VLMMessageBatchDeleteGmailOperation>(); },
       action_error::missing_messageid},
  };
  for (const auto& c : cases) {
    auto op = c.make();
    auto error = build_error(*op);
    // Stops here if the query was built, since the next line reads the error.
    ASSERT_TRUE(error) << c.name;
    EXPECT_EQ(*error, c.expected) << c.name << ": " << error->text();
  }
}

TEST(GmailWriteOperations, ModifyBodyLeavesAnAbsentListOutAndSendsAnEmptyOneEmpty) {
  // Thread mode with an empty list to add and one label to remove. The one non-empty list is
  // enough to pass the label check.
  auto op = modify(std::vector<std::string>{"t1", "t2"}, std::nullopt, std::vector<std::string>{},
                   std::vector<std::string>{"INBOX"}, false);
  const ServiceQuery query = op->build_query();
  EXPECT_EQ(calls_of(query), (std::vector<std::string>{"POST /gmail/v1/users/me/threads/t1/modify",
                                                       "POST /gmail/v1/users/me/threads/t2/modify"}));
  for (const auto& part : batch_of(query).parts) {
    // The empty list has to appear as [] in the body. Each thread gets the same body; only the
    // path differs.
    EXPECT_EQ(json::parse(*part.query.json_body), json::parse(R"({"addLabelIds":[],"removeLabelIds":["INBOX"]})"));
    EXPECT_TRUE(part.query.changes_state);
  }

  // The same operation is built a second time after the list is unset, so the query has to follow
  // the current fields and not the earlier build.
  op->folder_add_id.reset();
  // The query is a temporary that lives until the end of this statement. That is long enough, as
  // the parsed JSON is a copy.
  const json body = json::parse(*batch_of(op->build_query()).parts.at(0).query.json_body);
  EXPECT_FALSE(body.contains("addLabelIds")) << body;
  EXPECT_EQ(body.at("removeLabelIds"), json::array({"INBOX"}));
}

TEST(GmailWriteOperations, MessageModeActsOnTheMessagesInOrderEvenWithThreadsSet) {
  // The messages are deliberately unsorted, so sorting them on the way would show. The thread t1
  // must not appear in any call.
  auto op = modify(std::vector<std::string>{"t1"}, std::vector<std::string>{"m3", "m1", "m2"},
                   std::vector<std::string>{"STARRED"}, std::nullopt, true);
  const ServiceQuery query = op->build_query();
  EXPECT_EQ(calls_of(query), (std::vector<std::string>{"POST /gmail/v1/users/me/messages/m3/modify",
                                                       "POST /gmail/v1/users/me/messages/m1/modify",
                                                       "POST /gmail/v1/users/me/messages/m2/modify"}));
  // Entry identifiers are counted from 1 by position and do not contain the message: item-1 stands
  // for m3, item-2 for m1. Whoever reads the batch result must map them back by order.
  std::vector<std::string> ids;
  for (const auto& part : batch_of(query).parts) ids.push_back(part.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"item-1", "item-2", "item-3"}));
}

TEST(GmailWriteOperations, TrashAndDeleteMakeOneEntryPerIdentifier) {
  auto trash = std::make_shared<VLMThreadTrashGmailOperation>();
  trash->thread_id = std::vector<std::string>{"t1", "t2"};
  EXPECT_EQ(calls_of(trash->build_query()), (std::vector<std::string>{"POST /gmail/v1/users/me/threads/t1/trash",
                                                                      "POST /gmail/v1/users/me/threads/t2/trash"}));
  // In contrast to trash, which posts to a path ending in /trash, a permanent delete uses the
  // DELETE method on the message itself.
  auto remove = std::make_shared<VLMThreadDeleteGmailOperation>();
  remove->message_id = std::vector<std::string>{"m1"};
  remove->message_mode = true;
  EXPECT_EQ(calls_of(remove->build_query()), (std::vector<std::string>{"DELETE /gmail/v1/users/me/messages/m1"}));
}

TEST(GmailWriteOperations, AnIdentifierCannotChangeWhichCallIsMade) {
  auto remove = std::make_shared<VLMThreadDeleteGmailOperation>();
  // The identifier tries to climb to another path, add a query and start a new header line. All of
  // it has to end up encoded inside one path segment.
  remove->thread_id = std::vector<std::string>{"../labels/INBOX?x=1 HTTP/1.1\r\nX: y"};
  const std::string path = batch_of(remove->build_query()).parts.at(0).query.path;
  // The path must begin with the threads prefix, and after it no slash, question mark, line break
  // or blank may follow. The search starts behind the prefix because the prefix has slashes of its
  // own.
  EXPECT_EQ(path.rfind("/gmail/v1/users/me/threads/", 0), 0u);
  EXPECT_EQ(path.find_first_of("/?\r\n ", std::string("/gmail/v1/users/me/threads/").size()), std::string::npos) << path;
}

TEST(GmailWriteOperations, BulkCallsCarryTheIdsAndAnEmptyListIsSentUnchanged) {
  auto bulk = std::make_shared<VLMMessageBatchModifyGmailOperation>();
  // An empty list of messages is sent as it is, while the modify of an empty thread list fails
  // with no_query. Only an unset list counts as missing here.
  bulk->message_id = std::vector<std::string>{};
  bulk->folder_add_id = std::vector<std::string>{"Label_1"};
  const ServiceQuery query = bulk->build_query();
  // The bulk calls are one request with all identifiers in its body, not a batch with an entry for
  // each.
  ASSERT_TRUE(std::holds_alternative<Query>(query));
  const Query& call = std::get<Query>(query);
  EXPECT_EQ(call.method + " " + call.path, "POST /gmail/v1/users/me/messages/batchModify");
  // The labels to remove were never set, so their key must be missing from the body.
  EXPECT_EQ(json::parse(*call.json_body), json::parse(R"({"ids":[],"addLabelIds":["Label_1"]})"));

  auto remove = std::make_shared<VLMMessageBatchDeleteGmailOperation>();
  remove->message_id = std::vector<std::string>{"m1", "m2"};
  const Query gone = std::get<Query>(remove->build_query());
  EXPECT_EQ(gone.method + " " + gone.path, "POST /gmail/v1/users/me/messages/batchDelete");
  EXPECT_EQ(json::parse(*gone.json_body), json::parse(R"({"ids":["m1","m2"]})"));
}

TEST(GmailWriteOperations, PermanentDeleteCountsBodilessSuccessesAsDoneAndKeepsOtherFailures) {
  GoogleError not_found = GoogleError::from_answer(404, R"({"error":{"code":404,"message":"Not Found"}})");
  // Carries nothing but the code by which the operation recognises an entry that is already done.
  GoogleError done;
  done.code = VLMThreadDeleteGmailOperation::done_error_code;

  struct Case {
    const char* name;
    BatchResult answer;
    bool empty_result;
  };
  // In each answer the first braces are the successes, from entry to body, and the second the
  // failures. When nothing but done entries is left, the result becomes empty. A single 404 keeps
  // the failures as they came: in the last case both stay, the done one included.
  const std::vector<Case> cases = {
      {"every entry answered 204", BatchResult{{{"item-1", ""}, {"item-2", ""}}, {}}, true},
      {"the only failures are done", BatchResult{{{"item-1", ""}}, {{"item-2", done}}}, true},
      {"a 404 stays", BatchResult{{{"item-1", ""}}, {{"item-2", not_found}}}, false},
      {"404s beside done ones stay", BatchResult{{}, {{"item-1", done}, {"item-2", not_found}}}, false},
  };
  for (const auto& c : cases) {
    auto op = std::make_shared<VLMThreadDeleteGmailOperation>();
    op->log_error = false;
    // The answer is handed in directly, so neither a queue nor a service is needed to run the
    // evaluation.
    op->finish(c.answer, std::nullopt);
    // Failures of single entries stay in the result; they do not make the operation itself fail.
    EXPECT_FALSE(op->error()) << c.name;
    const std::optional<BatchResult> result = op->result().as<BatchResult>();
    ASSERT_TRUE(result) << c.name;
    if (c.empty_result) {
      EXPECT_TRUE(result->successes.empty() && result->failures.empty()) << c.name;
    } else {
      // The count is compared with the answer, which gives 1 for the third case and 2 for the
      // fourth. The next line makes sure that the 404, which is item-2 in both, is among them.
      EXPECT_EQ(result->failures.size(), c.answer.failures.size()) << c.name;
      EXPECT_EQ(result->failures.count("item-2"), 1u) << c.name;
    }
  }

  // A failed call stays the operation's error.
  auto failed = std::make_shared<VLMThreadDeleteGmailOperation>();
  failed->log_error = false;
  // Here the call as a whole failed and there is no batch to read, so the given error must come
  // through unchanged and not be turned into an empty success.
  failed->finish(VLMValue(), VLMError(gmail_error::missing_service));
  ASSERT_TRUE(failed->error());
  EXPECT_EQ(*failed->error(), gmail_error::missing_service);
}
