// The attachment downloads against google-fake: a message with an inline image and three PDF
// files (the fixture's report), stored by the thread download; its attachments fetched with
// users.messages.attachments.get, one after the other, written to their files and flagged.
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Store/Shadows/VLMThreadShadow.h"
#include "Sync/Attachments/VLMAttachmentManager.h"
#include "Sync/Attachments/VLMAttachmentsMessageOperation.h"
#include "Sync/Attachments/VLMAttachmentsThreadOperation.h"
#include "Sync/Attachments/VLMSingleAttachmentParseOperation.h"
#include "Sync/Download/VLMDownloadThreadsOperation.h"
#include "ThreadListSyncNetTest.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>

using namespace nova::test;
using nlohmann::json;

namespace {

class AttachmentDownloadNetTest : public ThreadListSyncNetTest {
 protected:
  void SetUp() override {
    ThreadListSyncNetTest::SetUp();
    pdf_bytes_ = read_bytes(fixture("google-fake-mailbox/messages/report.pdf.bin"));
    const json answer = client().control("POST", "/_fake/accounts/" + alice_mail + "/messages",
                                         {{"raw", report_with_three_files()}, {"labelIds", {"INBOX"}}});
    gmail_id_ = answer.at("id").get<std::string>();
    auto download = std::make_shared<VLMDownloadThreadsOperation>();
    download->account_shadow = account_;
    download->gmail_threads.emplace(1);
    download->gmail_threads->front().id = answer.at("threadId").get<std::string>();
    run(std::vector{download});
    ASSERT_FALSE(download->error());
    stack().perform_read([&](nova::data::Transaction& t) {
      const VLMMessage message = stored_message(t);
      message_ = VLMMessageShadow::make(message);
      thread_ = VLMThreadShadow::make(message.thread());
    });
    ASSERT_EQ(attachments().size(), 4u);
    client().control("DELETE", "/_fake/requests");
  }

  // The fixture's quarterly report with its PDF attached three times, as a.pdf, b.pdf and c.pdf.
  static std::string report_with_three_files() {
    const std::string text = read_bytes(fixture("google-fake-mailbox/messages/04-report.eml"));
    const std::size_t start = text.find("--outer\nContent-Type: application/pdf");
    const std::size_t end = text.find("--outer--");
    std::string head = text.substr(0, start);
    const std::string part = text.substr(start, end - start);
    for (const std::string name : {"a.pdf", "b.pdf", "c.pdf"}) {
      std::string copy = part;
      for (std::size_t at = copy.find("report.pdf"); at != std::string::npos; at = copy.find("report.pdf", at))
        copy.replace(at, 10, name);
      head += copy;
    }
    return head + "--outer--\n";
  }

  VLMMessage stored_message(nova::data::Transaction& t) {
    return VLMMessage::fetch_one(t, VLMMessage::request().where(nova::data::Key("gmailMessageId") == gmail_id_));
  }

  struct Stored {
    std::string name;
    std::int16_t downloaded;
    std::int16_t external;
    std::string attachment_id;
    std::string path;
  };
  // The message's attachments in the order the store gives them.
  std::vector<Stored> attachments() {
    return stack().perform_read([&](nova::data::Transaction& t) {
      std::vector<Stored> out;
      for (const VLMAttachment& a : stored_message(t).attachments())
        out.push_back({a.name().value_or(""), a.downloaded(), a.external(), a.gmailAttachmentId().value_or(""),
                       VLMPathUtility::get_attachment_path(a)});
      return out;
    });
  }
  Stored attachment(const std::string& name) {
    for (const Stored& a : attachments())
      if (a.name == name) return a;
    ADD_FAILURE() << "no attachment " << name;
    return {};
  }
  std::int16_t downloaded_count() {
    return stack().perform_read([&](nova::data::Transaction& t) { return stored_message(t).attachmentDownloadedCount(); });
  }
  static std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::shared_ptr<VLMAttachmentsMessageOperation> fetch(attachment_type_filter filter, bool force) {
    client().control("DELETE", "/_fake/requests");
    auto op = std::make_shared<VLMAttachmentsMessageOperation>();
    op->message_shadow = message_;
    op->filter_type = filter;
    op->force = force;
    run(std::vector{op});
    return op;
  }
  static std::vector<std::string> names_of(const VLMValue& result) {
    std::vector<std::string> names;
    if (const VLMValueList* list = result.list())
      for (const VLMValue& value : *list) names.push_back((*value.get<std::shared_ptr<VLMAttachmentShadow>>())->name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // The attachments.get requests' attachment ids, in order.
  std::vector<std::string> fetched_ids() {
    std::vector<std::string> ids;
    for (const auto& request : calls("gmail.users.messages.attachments.get")) {
      const std::string path = request.value("path", "");
      ids.push_back(path.substr(path.rfind('/') + 1));
    }
    return ids;
  }

  std::string pdf_bytes_;
  std::string gmail_id_;
  std::shared_ptr<VLMMessageShadow> message_;
  std::shared_ptr<VLMThreadShadow> thread_;
};

TEST_F(AttachmentDownloadNetTest, NothingLeftToDownloadMakesNoRequest) {
  const auto first = fetch(attachment_type_filter::all, false);
  ASSERT_FALSE(first->error());
  EXPECT_EQ(names_of(first->result()).size(), 4u);
  EXPECT_EQ(fetched_ids().size(), 4u);

  const auto again = fetch(attachment_type_filter::all, false);
  EXPECT_FALSE(again->error());
  ASSERT_TRUE(again->result().list());
  EXPECT_TRUE(again->result().list()->empty());
  EXPECT_TRUE(fetched_ids().empty());
}

TEST_F(AttachmentDownloadNetTest, ForceFetchesAgainAndRewritesTheFiles) {
  ASSERT_FALSE(fetch(attachment_type_filter::external, false)->error());
  std::ofstream(attachment("b.pdf").path, std::ios::binary | std::ios::trunc) << "spoilt";

  const auto forced = fetch(attachment_type_filter::external, true);
  ASSERT_FALSE(forced->error());
  EXPECT_EQ(names_of(forced->result()), (std::vector<std::string>{"a.pdf", "b.pdf", "c.pdf"}));
  EXPECT_EQ(fetched_ids().size(), 3u);
  for (const std::string name : {"a.pdf", "b.pdf", "c.pdf"}) {
    EXPECT_EQ(attachment(name).downloaded, 1) << name;
    EXPECT_EQ(file_bytes(attachment(name).path), pdf_bytes_) << name;
  }
}

TEST_F(AttachmentDownloadNetTest, TheTypeFilterChoosesByTheExternalFlag) {
  const std::string image = [&] {
    for (const Stored& a : attachments())
      if (a.external == 0) return a.name;
    return std::string();
  }();
  ASSERT_FALSE(image.empty()) << "the inline image is an internal attachment";
  struct Case {
    attachment_type_filter filter;
    std::vector<std::string> names;
  };
  std::vector<std::string> all{"a.pdf", "b.pdf", "c.pdf", image};
  std::sort(all.begin(), all.end());
  for (const Case& c : {Case{attachment_type_filter::all, all},
                        Case{attachment_type_filter::external, {"a.pdf", "b.pdf", "c.pdf"}},
                        Case{attachment_type_filter::not_external, {image}}}) {
    SCOPED_TRACE(static_cast<int>(c.filter));
    const auto op = fetch(c.filter, true);
    ASSERT_FALSE(op->error());
    EXPECT_EQ(names_of(op->result()), c.names);
    EXPECT_EQ(fetched_ids().size(), c.names.size());
  }
}

TEST_F(AttachmentDownloadNetTest, DownloadedCountCountsInternalAndExternalAttachments) {
  EXPECT_EQ(downloaded_count(), 0);
  ASSERT_FALSE(fetch(attachment_type_filter::not_external, false)->error());
  EXPECT_EQ(downloaded_count(), 1);
  ASSERT_FALSE(fetch(attachment_type_filter::all, false)->error());
  EXPECT_EQ(fetched_ids().size(), 3u) << "the image is not fetched again";
  EXPECT_EQ(downloaded_count(), 4);
}

TEST_F(AttachmentDownloadNetTest, AThreadDownloadLeavesOutDeletedDrafts) {
  stack().perform_sync([&](nova::data::Transaction& t) {
    const VLMMessage message = stored_message(t);
    VLMLocalMessage draft = VLMLocalMessage::create(t);
    draft.set_local_draft(1);
    draft.set_local_deleted_draft(1);
    draft.set_gmailMessageId(std::string("draftcopy"));
    draft.set_account(message.account());
    draft.set_thread(message.thread());
    VLMAttachment file = VLMAttachment::create(t);
    file.set_name(std::string("draft.pdf"));
    file.set_gmailAttachmentId(std::string("draft-attachment"));
    file.set_external(1);
    file.set_message(draft);
  });
  client().control("DELETE", "/_fake/requests");
  auto op = std::make_shared<VLMAttachmentsThreadOperation>();
  op->thread_shadow = thread_;
  run(std::vector{op});
  ASSERT_FALSE(op->error());
  EXPECT_EQ(names_of(op->result()).size(), 4u);
  const auto ids = fetched_ids();
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), "draft-attachment"), 0);
}

TEST_F(AttachmentDownloadNetTest, DataThatCannotBeWrittenFailsAndLeavesTheAttachmentNotDownloaded) {
  const std::shared_ptr<VLMAttachmentShadow> shadow = stack().perform_read([&](nova::data::Transaction& t) {
    for (const VLMAttachment& a : stored_message(t).attachments())
      if (a.name() == "a.pdf") return VLMAttachmentShadow::make(a);
    return std::shared_ptr<VLMAttachmentShadow>();
  });
  ASSERT_TRUE(shadow);
  for (const std::optional<std::string>& data : {std::optional<std::string>(), std::optional<std::string>(""),
                                                std::optional<std::string>("not base64 at all!")}) {
    SCOPED_TRACE(data.value_or("<absent>"));
    auto parse = std::make_shared<VLMSingleAttachmentParseOperation>();
    parse->attach_shadow = shadow;
    parse->part_body.emplace();
    parse->part_body->data = data;
    run(std::vector{parse});
    ASSERT_TRUE(parse->error());
    EXPECT_TRUE(parse->error()->is(data_error::cannot_save_attachment_to_disk));
    EXPECT_EQ(attachment("a.pdf").downloaded, 0);
    EXPECT_EQ(downloaded_count(), 0);
  }
}

TEST_F(AttachmentDownloadNetTest, AFailingAttachmentEndsTheRequestWithItsErrorAfterTheOthersDownloaded) {
  const auto [last_change_before, trigger_before] = stack().perform_read([&](nova::data::Transaction& t) {
    const VLMThread thread = stored_message(t).thread();
    std::optional<nova::data::Date> trigger;
    for (const VLMThreadSort& row : thread.sort_threads()) trigger = row.trigger_date();
    return std::pair{thread.last_change_date(), trigger};
  });
  client().control("POST", "/_fake/faults",
                   {{"method", "GET"},
                    {"path", gmail + "/messages/" + gmail_id_ + "/attachments/" + attachment("b.pdf").attachment_id},
                    {"status", 500},
                    {"count", -1}});
  const auto op = fetch(attachment_type_filter::external, false);

  ASSERT_TRUE(op->error());
  EXPECT_EQ(op->error()->code(), 500) << op->error()->text();
  EXPECT_FALSE(op->result().has_value()) << "no list after a failure";
  for (const std::string name : {"a.pdf", "c.pdf"}) {
    EXPECT_EQ(attachment(name).downloaded, 1) << name;
    EXPECT_EQ(file_bytes(attachment(name).path), pdf_bytes_) << name;
  }
  EXPECT_EQ(attachment("b.pdf").downloaded, 0);
  EXPECT_EQ(downloaded_count(), 2);
  stack().perform_read([&](nova::data::Transaction& t) {
    const VLMThread thread = stored_message(t).thread();
    ASSERT_TRUE(thread.last_change_date());
    if (last_change_before) {
      EXPECT_GT(*thread.last_change_date(), *last_change_before);
    }
    ASSERT_FALSE(thread.sort_threads().empty());
    for (const VLMThreadSort& row : thread.sort_threads()) {
      ASSERT_TRUE(row.trigger_date());
      if (trigger_before) {
        EXPECT_GT(*row.trigger_date(), *trigger_before);
      }
    }
  });
}

TEST_F(AttachmentDownloadNetTest, TheManagerFetchesAMessageAndAThreadAndReportsOnce) {
  std::promise<std::pair<std::size_t, bool>> message_done;
  VLMAttachmentManager::shared().fetch_message_attachments(
      message_->message, [&](const auto& attachments, const auto& error) {
        message_done.set_value({attachments ? attachments->size() : 0, error.has_value()});
      });
  auto message_future = message_done.get_future();
  ASSERT_EQ(message_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(message_future.get(), (std::pair<std::size_t, bool>{4, false}));

  std::promise<std::size_t> thread_done;
  const auto thread_op = stack().perform_read([&](nova::data::Transaction& t) {
    return VLMAttachmentManager::shared().fetch_thread_attachments_op(
        stored_message(t).thread(), attachment_type_filter::all, true,
        [&](const auto& attachments, const auto&) { thread_done.set_value(attachments ? attachments->size() : 0); });
  });
  ASSERT_TRUE(thread_op);
  VLMAttachmentManager::shared().attachment_queue.add_operation(thread_op);
  auto thread_future = thread_done.get_future();
  ASSERT_EQ(thread_future.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  EXPECT_EQ(thread_future.get(), 4u);
}

TEST_F(AttachmentDownloadNetTest, AMessageWithoutSnapshotCallsTheCompletionOnceWithTheError) {
  const VLMShadowRef<VLMMessage> no_id = stack().perform_sync([&](nova::data::Transaction& t) {
    VLMMessage message = VLMMessage::create(t);
    message.set_account(account_->account.in(t));
    return VLMShadowRef<VLMMessage>(message);
  });
  LogCapture log;
  int calls = 0;
  std::optional<VLMError> reported;
  bool listed = true;
  VLMAttachmentManager::shared().fetch_message_attachments(no_id, [&](const auto& attachments, const auto& error) {
    ++calls;
    reported = error;
    listed = attachments.has_value();
  });
  EXPECT_EQ(calls, 1);
  ASSERT_TRUE(reported);
  EXPECT_TRUE(reported->is(data_error::missing_messageid)) << reported->text();
  EXPECT_FALSE(listed);
  const std::string text = log.text();
  EXPECT_NE(text.find("fetch_message_attachments_op shadow "), std::string::npos);
  EXPECT_NE(text.find("fetch_message_attachments missing op"), std::string::npos);
  EXPECT_TRUE(fetched_ids().empty());
}

}  // namespace
