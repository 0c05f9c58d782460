// What an import stored, read back in a transaction of its own: the temporary message of the
// thread, its addresses and its attachment records with the bytes of their files.
#pragma once

#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Files/VLMPathUtility.h"
#include "Store/Shadows/VLMShadowRef.h"
#include "support/TestFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace nova::test {

// Plain copies of a record's fields, so a test can compare them after the transaction has ended.
struct StoredAttachment {
  std::string name;
  std::string content_id;
  std::int16_t external = 0, is_temp = 0, is_pdf = 0, is_calendar = 0, is_image = 0;
  std::int32_t image_w = 0, image_h = 0;
  std::int64_t size = 0;
  std::filesystem::path file;
  std::string bytes;  // the file's, or empty when there is none
};

struct StoredImport {
  bool is_temp_message = false;
  std::int16_t thread_temp = 0;
  std::size_t thread_messages = 0;
  std::string subject, text, html, gmail_thread_id, gmail_message_id;
  // Starts at a value other than 0, so a 0 found here was read from a message.
  std::uint64_t thread_id = 99;
  std::optional<nova::data::Date> date;
  std::string from;
  std::vector<std::string> to, cc, bcc, reply_to;
  std::filesystem::path message_folder;
  std::vector<StoredAttachment> attachments;  // by name
};

// Sorted, so expectations do not depend on the order of the records. An address without a mail
// stays in the list as an empty string, which keeps the count right.
inline std::vector<std::string> mails_of(const std::vector<VLMAddress>& addresses) {
  std::vector<std::string> mails;
  for (const VLMAddress& a : addresses) mails.push_back(a.mail().value_or(""));
  std::sort(mails.begin(), mails.end());
  return mails;
}

// The shadow reference is resolved in a new transaction and everything needed is copied out inside
// it. A thread that is not found returns the defaults; one without messages has only its temp flag
// and a count of 0 filled in. Of several messages only the first is read, and thread_messages
// tells the caller that there were more.
inline StoredImport read_import(nova::data::Stack& stack, const VLMShadowRef<VLMThread>& thread) {
  StoredImport out;
  stack.perform_sync([&](nova::data::Transaction& t) {
    const VLMThread found = thread.in(t);
    if (!found) return;
    out.thread_temp = found.temp();
    const std::vector<VLMMessage> messages = found.messages();
    out.thread_messages = messages.size();
    if (messages.empty()) return;
    const VLMMessage& message = messages.front();
    out.is_temp_message = static_cast<bool>(VLMTempMessage::cast(message.object()));
    out.subject = message.subject().value_or("");
    out.text = message.text().value_or("");
    out.html = message.html().value_or("");
    out.gmail_thread_id = message.gmailThreadId().value_or("");
    out.gmail_message_id = message.gmailMessageId().value_or("");
    out.thread_id = message.threadId();
    out.date = message.date();
    if (message.from()) out.from = message.from().mail().value_or("");
    out.to = mails_of(message.to());
    out.cc = mails_of(message.cc());
    out.bcc = mails_of(message.bcc());
    out.reply_to = mails_of(message.replyTo());
    out.message_folder = VLMPathUtility::get_message_path(message, false);
    for (const VLMAttachment& a : message.attachments()) {
      StoredAttachment s;
      s.name = a.name().value_or("");
      s.content_id = a.contentId().value_or("");
      s.external = a.external();
      s.is_temp = a.is_temp();
      s.is_pdf = a.is_pdf();
      s.is_calendar = a.is_calendar();
      s.is_image = a.is_image();
      s.image_w = a.image_w();
      s.image_h = a.image_h();
      s.size = a.size();
      s.file = VLMPathUtility::get_attachment_path(a);
      std::error_code ignored;
      // With an error code, a missing file gives false instead of an exception. bytes then stays
      // empty, as it also does for an empty file.
      if (std::filesystem::is_regular_file(s.file, ignored)) s.bytes = read_file(s.file);
      // A failure here is reported in the calling test, and the reading goes on.
      EXPECT_TRUE(VLMTempAttachment::cast(a.object())) << s.name;
      out.attachments.push_back(s);
    }
  });
  // Sorting by name gives tests fixed positions; attachments of the same name may come in either
  // order.
  std::sort(out.attachments.begin(), out.attachments.end(),
            [](const StoredAttachment& a, const StoredAttachment& b) { return a.name < b.name; });
  return out;
}

}  // namespace nova::test
