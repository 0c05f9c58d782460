// The store step of the message fetch, and the fetch's own checks, without the network.
#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"
#include "Sync/ListSync/VLMListSyncThreadParseMessagesOperation.h"
#include "Platform/Google/Base64Url.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/LogCapture.h"
#include "support/SyncFixture.h"

#include <sqlite3.h>

#include <filesystem>
#include <set>

namespace {

// Runs the store step alone, on messages made here, against a real store file and files folder.
// Some tests have the store refuse one row, to show that a failed message takes nothing else down
// and leaves nothing behind, in the rows or on disk.
class FetchStoreStepTest : public VLMSyncFixture {
 protected:
  std::shared_ptr<VLMAccountShadow> alice_shadow() {
    return stack->perform_sync([&](Transaction& t) { return VLMAccountShadow::make(alice(t)); });
  }
  // The true makes the call wait for the operation, so a test can read its error and result on the
  // next line.
  void run(const std::shared_ptr<VLMBaseOperation>& op) { queue.add_operations(std::vector{op}, true); }

  // Ten messages of one thread, each with its own id and Message-ID.
  static std::vector<VLMGmailMessage> ten_messages() {
    // The number runs through id, Message-ID and sender, so the seventh message is a7, m7 and s7
    // throughout. The thread id is left as in the fixture, which puts the ten in one thread.
    std::vector<VLMGmailMessage> messages;
    for (int i = 1; i <= 10; ++i) {
      VLMGmailMessage m = fixture("message-lunch.json");
      m.id = "a" + std::to_string(i);
      set_header(m, "Message-ID", "<m" + std::to_string(i) + "@example.com>");
      set_header(m, "From", "Sender " + std::to_string(i) + " <s" + std::to_string(i) + "@example.com>");
      messages.push_back(std::move(m));
    }
    return messages;
  }

  // The message with its text and one attached file whose data came with it, beside its id.
  static VLMGmailMessage with_attached_file(const VLMGmailMessage& original, const std::string& name, const std::string& bytes) {
    VLMGmailMessage message = original;
    // The text part is copied from the payload before the payload itself is turned into a
    // multipart container. The other way round, the part would take over the container's type and
    // empty body.
    VLMGmailMessagePart text = *message.payload;
    text.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    VLMGmailMessagePart file;
    file.mime_type = "application/octet-stream";
    file.filename = name;
    file.headers = {{"Content-Type", "application/octet-stream; name=\"" + name + "\""},
                    {"Content-Disposition", "attachment; filename=\"" + name + "\""}};
    // The body has both an attachment id and the data, in base64url as Gmail sends it, so the file
    // can be written with no further request.
    file.body = VLMGmailMessagePart::Body{"att-" + name, static_cast<std::int64_t>(bytes.size()),
                                          nova::google::base64url_encode(bytes)};
    message.payload->mime_type = "multipart/mixed";
    message.payload->body = VLMGmailMessagePart::Body{std::nullopt, 0, std::nullopt};
    message.payload->parts = {text, file};
    return message;
  }

  // Every file and folder below the files folder, as paths relative to it.
  std::set<std::string> entries_on_disk(bool folders) const {
    std::set<std::string> found;
    // The recursive iterator throws on a folder that does not exist, and with nothing stored yet
    // there may be none.
    if (!std::filesystem::exists(files())) return found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(files())) {
      if (entry.is_directory() == folders) found.insert(std::filesystem::relative(entry.path(), files()).string());
    }
    return found;
  }

  // The store file refuses the seventh message's sender row, as a full disk would refuse a
  // write in the middle of a bunch.
  void refuse_seventh_sender() {
    // The store is used once before a second connection opens its file: CREATE TRIGGER fails when
    // the VLMAddress table is not there.
    stack->perform_sync([&](Transaction&) {});
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(stack->file().c_str(), &db), SQLITE_OK);
    // The trigger is saved in the database file, so it also fires for the store's own connection.
    // RAISE(ABORT) undoes the one insert and reports an error, but leaves the surrounding
    // transaction open; clearing the message's other rows is up to the code under test.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON VLMAddress WHEN NEW.mail = 's7@example.com' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }

  nova::OperationQueue queue{"fetch_store_step_test"};
};

TEST_F(FetchStoreStepTest, AStoreErrorInsideOneMessageOfABunchLeavesNoRowOfItAndStoresTheOtherNine) {
  // An ASSERT inside a helper ends the helper alone. This wrapper ends the test too, which would
  // otherwise go on without a trigger.
  ASSERT_NO_FATAL_FAILURE(refuse_seventh_sender());
  nova::test::LogCapture logs;
  auto op = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  op->account_shadow = alice_shadow();
  op->gmail_messages = ten_messages();
  run(op);
  // One refused message does not fail the operation: it ends with nine shadows and a log line
  // about the one left out.
  ASSERT_FALSE(op->error()) << op->error()->text();
  const VLMValueList stored = op->typed_result().value();
  ASSERT_EQ(stored.size(), 9u);
  for (const VLMValue& value : stored) ASSERT_TRUE(value.get<std::shared_ptr<VLMMessageShadow>>());
  EXPECT_NE(logs.text().find("cannot create message "), std::string::npos);
  stack->perform_read([&](Transaction& t) {
    EXPECT_EQ(count<VLMMessage>(t), 9u);
    EXPECT_FALSE(VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == "a7")));
    // Nothing of a7 may stay, including its Message-ID row, which is a separate object. The
    // thread's own counter must be 9 as well, so the refused message may not have been counted in.
    EXPECT_FALSE(VLMMessageId::fetch_one(t, VLMMessageId::request().where(nova::data::Key("messageId") == "m7@example.com")));
    EXPECT_EQ(count<VLMMessageId>(t), 9u);
    EXPECT_EQ(count<VLMThread>(t), 1u);
    EXPECT_EQ(VLMThread::fetch(t, VLMThread::request()).at(0).messages_count(), 9u);
  });
}

TEST_F(FetchStoreStepTest, ABunchTakenBackLeavesNoFileAndTheMessagesStoredOneByOneHaveTheirs) {
  ASSERT_NO_FATAL_FAILURE(refuse_seventh_sender());
  std::vector<VLMGmailMessage> messages;
  for (const VLMGmailMessage& m : ten_messages())
    messages.push_back(with_attached_file(m, "notes-" + *m.id + ".txt", "notes of " + *m.id));
  nova::test::LogCapture logs;
  auto op = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  op->account_shadow = alice_shadow();
  op->gmail_messages = messages;
  run(op);
  ASSERT_FALSE(op->error()) << op->error()->text();
  ASSERT_EQ(op->typed_result()->size(), 9u);

  // On disk: the files of the nine stored attachments in their messages' folders, nothing else.
  std::set<std::string> files_of_stored, folders_of_stored;
  stack->perform_read([&](Transaction& t) {
    const auto attachments = VLMAttachment::fetch(t, VLMAttachment::request());
    ASSERT_EQ(attachments.size(), 9u);
    const std::filesystem::path account = VLMPathUtility::get_account_path(alice(t));
    // These two folders are shared by the account's messages; the loop adds each message's own.
    folders_of_stored = {std::filesystem::relative(account, files()).string(),
                         std::filesystem::relative(account / "AMessages", files()).string()};
    for (const VLMAttachment& attachment : attachments) {
      EXPECT_EQ(attachment.downloaded(), 1) << attachment.name().value_or("");
      const std::filesystem::path file = VLMPathUtility::get_attachment_path(attachment);
      EXPECT_EQ(nova::test::read_file(file), "notes of " + attachment.message().gmailMessageId().value_or(""));
      files_of_stored.insert(std::filesystem::relative(file, files()).string());
      folders_of_stored.insert(std::filesystem::relative(file.parent_path(), files()).string());
    }
  });
  EXPECT_EQ(files_of_stored.size(), 9u);
  // Both sets must match exactly. A file left from the bunch that was taken back, one of the
  // refused a7, or an empty folder would be an extra entry.
  EXPECT_EQ(entries_on_disk(false), files_of_stored);
  EXPECT_EQ(entries_on_disk(true), folders_of_stored);
}

TEST_F(FetchStoreStepTest, TheSuccessesOfTheBatchAreStoredAndItsFailuresLoggedOnce) {
  nova::google::BatchResult batch;
  batch.successes["item-1"] = fixture_text("message-lunch.json");
  batch.successes["item-2"] = fixture_text("message-report.json");
  batch.failures["item-3"] = nova::google::GoogleError::from_answer(
      404, R"({"error": {"code": 404, "message": "Requested entity was not found.", "status": "NOT_FOUND"}})");
  batch.failures["item-4"] = nova::google::GoogleError::from_answer(
      404, R"({"error": {"code": 404, "message": "Requested entity was not found.", "status": "NOT_FOUND"}})");
  auto before = std::make_shared<VLMBaseOperation>();
  before->set_execute_block([batch](VLMBaseOperation& self) { self.finish(batch, std::nullopt); });
  auto op = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  op->account_shadow = alice_shadow();
  nova::test::LogCapture logs;
  auto parent = std::make_shared<VLMBaseOperation>();
  // As op has no gmail_messages of its own, it takes its input from the result of the operation
  // before it in the chain.
  parent->set_execute_block([&](VLMBaseOperation& self) { self.run_children({before, op}, VLMBaseOperation::chain_mode::last); });
  run(parent);
  ASSERT_FALSE(op->error());
  EXPECT_EQ(op->typed_result()->size(), 2u);
  const std::string text = logs.text();
  auto occurrences = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // One line for each of the two failures and a single one from the step itself.
  EXPECT_EQ(occurrences("collect_batch_errors batch error "), 2u);
  EXPECT_EQ(occurrences("VLMListSyncThreadParseMessagesOperation batch error"), 1u);
}

TEST_F(FetchStoreStepTest, WhatTheStepsRefuse) {
  auto no_account = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  no_account->gmail_messages = ten_messages();
  run(no_account);
  ASSERT_TRUE(no_account->error());
  EXPECT_TRUE(no_account->error()->is(data_error::missing_account));

  auto gone = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  gone->account_shadow = alice_shadow();
  // The snapshot is made while the account exists, and the account is deleted before the run. The
  // step must look the account up again, and ends with the same error as with no snapshot at all.
  stack->perform_sync([&](Transaction& t) { t.delete_object(alice(t).object()); });
  run(gone);
  ASSERT_TRUE(gone->error());
  EXPECT_TRUE(gone->error()->is(data_error::missing_account));

  auto no_folder = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
  no_folder->gmail_messages = ten_messages();
  run(no_folder);
  ASSERT_TRUE(no_folder->error());
  EXPECT_TRUE(no_folder->error()->is(data_error::missing_folder));

  auto no_messages = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
  // A blank snapshot is enough to pass the folder check, so the error comes from the messages.
  // Unset messages are an error, whereas the empty list further down is a finished job with no
  // results.
  no_messages->folder_shadow = std::make_shared<VLMFolderShadow>();
  run(no_messages);
  ASSERT_TRUE(no_messages->error());
  EXPECT_TRUE(no_messages->error()->is(data_error::missing_messages));

  // An empty list ends at once with an empty result, before any request could be made.
  auto empty = std::make_shared<VLMListSyncThreadAddMessagesOperation>();
  empty->folder_shadow = std::make_shared<VLMFolderShadow>();
  empty->gmail_messages = std::vector<VLMGmailMessage>{};
  run(empty);
  EXPECT_FALSE(empty->error());
  ASSERT_TRUE(empty->typed_result());
  EXPECT_TRUE(empty->typed_result()->empty());
}

}  // namespace
