// Every message of the MIME corpus (real-world, RFC sample and deliberately malformed mail), as
// the loopback Google service serves it, read by the sync's JSON reader and built into the
// store; built with AddressSanitizer too.
#include "Formats/support/FakePayload.h"
#include "Sync/support/SyncFixture.h"
#include "support/MimeCorpus.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

namespace {

class MessageCorpusTest : public VLMSyncFixture {};

TEST_F(MessageCorpusTest, EveryMessageOfTheCorpusIsBuilt) {
  const std::vector<fs::path> files = nova::test::mime_corpus_files();
  ASSERT_GT(files.size(), 150u);

  std::size_t served = 0, built = 0, attachments = 0;
  for (const fs::path& file : files) {
    for (const std::string& raw : nova::test::messages_in(nova::test::read_file(file))) {
      SCOPED_TRACE(file.string());
      std::optional<nova::test::ServedMessage> message;
      try {
        message.emplace(raw);
      } catch (const nova::google_fake::ApiError&) {
        continue;  // Gmail takes no message from these bytes either
      }
      ++served;
      char id[17];
      std::snprintf(id, sizeof id, "%016llx", static_cast<unsigned long long>(0x18f0000000000000ULL + served));
      const nlohmann::json answer = {{"id", id},
                                     {"threadId", id},
                                     {"labelIds", {"INBOX", "UNREAD", "Label_1"}},
                                     {"snippet", "a snippet &amp; more"},
                                     {"historyId", "1000"},
                                     {"internalDate", std::to_string(1700000000000LL + served)},
                                     {"sizeEstimate", raw.size()},
                                     {"payload", message->payload()}};
      // Gmail answers in UTF-8 only: raw 8-bit header bytes arrive replaced.
      const VLMGmailMessage gmail = vlm_gmail_json::message_from_json(
          answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
      stack->perform_sync([&](Transaction& t) {
        const VLMMessage m = create(t, gmail);
        ASSERT_TRUE(m);
        ++built;
        attachments += m.attachments_count();
        EXPECT_EQ(m.attachmentCount(), static_cast<std::int16_t>(m.attachments_count()));
        EXPECT_TRUE(m.text());
        EXPECT_TRUE(m.html());
        EXPECT_TRUE(m.from());
        VLMMessageUtility::delete_message(m, t);
      });
    }
  }
  std::cout << served << " messages served, " << built << " built, " << attachments << " attachment records\n";
  EXPECT_GT(built, 100u);
  EXPECT_EQ(built, served);
  stack->perform_read([&](Transaction& t) {
    // Deleting every message left nothing of them behind.
    EXPECT_EQ(count<VLMMessage>(t), 0u);
    EXPECT_EQ(count<VLMThread>(t), 0u);
    EXPECT_EQ(count<VLMAddress>(t), 0u);
    EXPECT_EQ(count<VLMMessageId>(t), 0u);
    EXPECT_EQ(count<VLMAttachment>(t), 0u);
  });
}

}  // namespace
