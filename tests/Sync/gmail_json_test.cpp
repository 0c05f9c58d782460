// Gmail's answers, as google-fake gives them for the test mailbox, read into the sync's structs.
#include "Core/Errors/VLMError.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "support/TestFolders.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

std::string answer(const std::string& name) {
  return nova::test::read_file(nova::test::fixtures_dir() / "gmail" / name);
}

TEST(GmailJson, AFullMessageWithItsPayloadTree) {
  const VLMGmailMessage m = vlm_gmail_json::message_from_json(answer("message-report.json"));
  EXPECT_EQ(m.source, gmail_message_source::get_answer);
  EXPECT_EQ(m.id, "18dfe2d54000000b");
  EXPECT_EQ(m.thread_id, "18dfe2d54000000b");
  EXPECT_EQ(m.label_ids, (std::vector<std::string>{"INBOX", "Label_1", "IMPORTANT"}));
  EXPECT_EQ(m.history_id, 1015u);  // written as a text
  EXPECT_EQ(m.internal_date, 1709366400000);
  EXPECT_EQ(m.size_estimate, 1056);
  EXPECT_EQ(m.snippet, "Please find the quarterly report attached.");
  ASSERT_TRUE(m.payload);
  const VLMGmailMessagePart& root = *m.payload;
  EXPECT_EQ(root.mime_type, "multipart/mixed");
  EXPECT_EQ(root.headers.at(0).name, "From");
  EXPECT_EQ(root.headers.at(0).value, "Dave Miller <dave@example.net>");
  ASSERT_EQ(root.parts.size(), 2u);
  const VLMGmailMessagePart& html = root.parts[0].parts.at(0);
  EXPECT_EQ(html.mime_type, "text/html");
  ASSERT_TRUE(html.body);
  EXPECT_EQ(html.body->size, 82);
  EXPECT_TRUE(html.body->data);
  EXPECT_FALSE(html.body->attachment_id);
  const VLMGmailMessagePart& pdf = root.parts[1];
  EXPECT_EQ(pdf.filename, "report.pdf");
  EXPECT_EQ(pdf.body->attachment_id, "ANGjdJMThkZmUyZDU0MDAwMDAwYi8x");
  EXPECT_FALSE(pdf.body->data);
}

TEST(GmailJson, MinimalAnswersThreadsAndLists) {
  const VLMGmailMessage minimal = vlm_gmail_json::message_from_json(answer("message-lunch-reply-minimal.json"));
  EXPECT_FALSE(minimal.payload);
  EXPECT_EQ(minimal.label_ids->size(), 3u);
  // Gmail leaves labelIds out for a message without labels.
  const VLMGmailMessage bare = vlm_gmail_json::message_from_json(answer("message-cafe-no-labels-minimal.json"));
  EXPECT_FALSE(bare.label_ids);
  EXPECT_EQ(bare.source, gmail_message_source::get_answer);

  const VLMGmailThread thread = vlm_gmail_json::thread_from_json(answer("thread-lunch-minimal.json"));
  EXPECT_EQ(thread.id, "18df93de68000008");
  EXPECT_EQ(thread.history_id, 1020u);
  ASSERT_EQ(thread.messages.size(), 4u);
  EXPECT_EQ(thread.messages[1].label_ids, (std::vector<std::string>{"SENT"}));
  EXPECT_EQ(thread.messages[3].source, gmail_message_source::get_answer);

  const VLMGmailMessageList messages = vlm_gmail_json::message_list_from_json(answer("messages-list.json"));
  ASSERT_EQ(messages.messages.size(), 15u);
  EXPECT_EQ(messages.messages[0].source, gmail_message_source::list_entry);
  EXPECT_EQ(messages.messages[0].id, "18e09fa91800000f");
  EXPECT_FALSE(messages.messages[0].label_ids);

  const VLMGmailThreadList threads = vlm_gmail_json::thread_list_from_json(answer("threads-list.json"));
  EXPECT_EQ(threads.next_page_token, "3");
  EXPECT_EQ(threads.result_size_estimate, 12u);
  ASSERT_EQ(threads.threads.size(), 3u);
  EXPECT_EQ(threads.threads[2].snippet, "Un café crème, s&#39;il vous plaît.");
  EXPECT_TRUE(threads.threads[2].messages.empty());
}

TEST(GmailJson, NumbersEitherWayAndFieldsOfAnotherTypeAbsent) {
  const VLMGmailMessage m = vlm_gmail_json::message_from_json(
      R"({"id": 7, "threadId": "t", "historyId": 1234, "internalDate": "12x", "sizeEstimate": "99",
          "labelIds": "INBOX", "payload": [], "snippet": null})");
  EXPECT_FALSE(m.id);
  EXPECT_EQ(m.thread_id, "t");
  EXPECT_EQ(m.history_id, 1234u);
  EXPECT_FALSE(m.internal_date);
  EXPECT_EQ(m.size_estimate, 99);
  EXPECT_FALSE(m.label_ids);
  EXPECT_FALSE(m.payload);
  EXPECT_FALSE(m.snippet);
  EXPECT_EQ(vlm_gmail_json::message_from_json(R"({"historyId": "18446744073709551615"})").history_id,
            18446744073709551615u);
  EXPECT_FALSE(vlm_gmail_json::message_from_json(R"({"historyId": -1})").history_id);

  for (const char* bad : {"", "not json", "[1, 2]", "{\"id\": "}) {
    try {
      vlm_gmail_json::message_from_json(bad);
      ADD_FAILURE() << bad;
    } catch (const VLMError& e) {
      EXPECT_EQ(e.domain(), "json") << bad;
    }
  }
}

TEST(GmailJson, ABatchsUnreadableSuccessCountsAmongItsFailures) {
  nova::google::BatchResult batch;
  batch.successes["item-1"] = answer("message-lunch.json");
  batch.successes["item-2"] = "<html>oops</html>";
  const auto read = vlm_gmail_json::messages_of_batch(batch);
  ASSERT_EQ(read.values.size(), 1u);
  EXPECT_EQ(read.values[0].first, "item-1");
  EXPECT_EQ(read.values[0].second.id, "18df93de68000008");
  ASSERT_EQ(read.unreadable.size(), 1u);
  EXPECT_EQ(read.unreadable[0].first, "item-2");
}

}  // namespace
