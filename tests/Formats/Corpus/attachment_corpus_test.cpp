// Every part of every message of the MIME corpus (real-world, RFC sample and deliberately
// malformed mail), shaped as the loopback Google service serves it, becomes attachment records
// and files; built with AddressSanitizer too.
#include "Formats/Attachments/VLMAttachmentUtility.h"
#include "Formats/support/FakePayload.h"
#include "Formats/support/FormatsFixture.h"
#include "Store/Files/VLMPathUtility.h"
#include "support/MimeCorpus.h"
#include "support/TestFolders.h"

#include <filesystem>
#include <iostream>
#include <set>

namespace fs = std::filesystem;
using nova::data::Transaction;

namespace {

class AttachmentCorpusTest : public VLMFormatsFixture {};

TEST_F(AttachmentCorpusTest, EveryPartOfEveryMessageBecomesRecordsAndFiles) {
  const std::vector<fs::path> files = nova::test::mime_corpus_files();
  ASSERT_GT(files.size(), 150u);

  std::size_t messages = 0, parts = 0, records = 0, written = 0;
  for (const fs::path& file : files) {
    for (const std::string& raw : nova::test::messages_in(nova::test::read_file(file))) {
      SCOPED_TRACE(file.string());
      std::optional<nova::test::ServedMessage> served;
      try {
        served.emplace(raw);
      } catch (const nova::google_fake::ApiError&) {
        continue;  // Gmail takes no message from these bytes either
      }
      ++messages;
      stack->perform_sync([&](Transaction& t) {
        const VLMMessage message = make_message(t);
        served->for_each_part([&](const nlohmann::json& json) {
          ++parts;
          const VLMGmailMessagePart part = nova::test::part_from_json(json);
          VLMAttachment attachment = VLMAttachmentUtility::attachment_from_part(message, part, t);
          if (attachment) {
            ++records;
            EXPECT_EQ(VLMPathUtility::get_attachment_path(attachment).parent_path(),
                      VLMPathUtility::get_message_path(message, false));
          } else {
            // A body part: its inline data goes through the same writing.
            attachment = VLMAttachment::create(t);
            attachment.set_message(message);
          }
          const auto data = served->attachment_data(json);
          const std::string text = data ? *data : part.body && part.body->data ? *part.body->data : std::string();
          if (text.empty()) return;
          ASSERT_TRUE(VLMAttachmentUtility::write_attachment_to_disk(attachment, text));
          ++written;
          EXPECT_EQ(nova::test::read_file(VLMPathUtility::get_attachment_path(attachment)), served->bytes(json));
        });
        // Every record of the message has a file of its own.
        std::set<std::string> names;
        for (const VLMAttachment& attachment : message.attachments())
          EXPECT_TRUE(names.insert(VLMPathUtility::get_attachment_file_name(attachment)).second)
              << attachment.name().value_or("");
        t.delete_object(message.object());
      });
    }
  }
  std::cout << messages << " messages, " << parts << " parts, " << records << " records, " << written << " files\n";
  EXPECT_GT(messages, 100u);
  EXPECT_GT(records, 50u);
  EXPECT_GT(written, records);
}

}  // namespace
