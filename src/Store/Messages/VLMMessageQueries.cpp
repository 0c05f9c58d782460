// The read-only questions asked of one stored message.
#include "Store/Messages/VLMMessageUtility.h"

#include <chrono>
#include <ctime>

namespace {

bool passes(int filter, std::int16_t flag) {
  if (filter == 1) return flag == 1;
  if (filter == 2) return flag == 0;
  return true;
}

// The first `count` characters of a UTF-8 text (never splitting a character), and whether
// anything was left out.
std::pair<std::string, bool> utf8_prefix(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
  }
  return {text.substr(0, i), i < text.size()};
}

std::string gmt_text(nova::data::Date date) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(date);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[40];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts) == 0) return std::string();
  return text;
}

}  // namespace

namespace VLMMessageUtility {

bool address_orphaned(const VLMAddress& address) {
  return address.messageFrom_count() == 0 && address.messageTo_count() == 0 && address.messageCc_count() == 0 &&
         address.messageReplyTo_count() == 0 && address.messageBcc_count() == 0;
}

bool message_id_orphaned(const VLMMessageId& record) {
  return !record.message() && record.referencesMessages_count() == 0 && record.inReplyToMessages_count() == 0;
}

bool is_in_folder_type(const VLMMessage& message, folder_type type) {
  return static_cast<bool>(folder_of_type(message, type));
}

VLMFolder folder_of_type(const VLMMessage& message, folder_type type) {
  for (const VLMFolder& folder : message.folders())
    if (folder.folderType() == raw_value(type)) return folder;
  return {};
}

std::vector<VLMLocalMessage> unsynced_local_drafts(const std::vector<VLMMessage>& messages) {
  std::vector<VLMLocalMessage> drafts;
  for (const VLMMessage& message : messages) {
    VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
    if (draft && draft.draft_gmailMessageId().value_or("").empty()) drafts.push_back(draft);
  }
  return drafts;
}

std::vector<VLMAttachment> filter_attachments(const VLMMessage& message, int external_filter, int downloaded_filter) {
  std::vector<VLMAttachment> kept;
  for (const VLMAttachment& attachment : message.attachments())
    if (passes(external_filter, attachment.external()) && passes(downloaded_filter, attachment.downloaded()))
      kept.push_back(attachment);
  return kept;
}

std::vector<VLMAddress> participants(const VLMMessage& message, bool include_from) {
  std::vector<VLMAddress> all;
  if (include_from)
    if (VLMAddress from = message.from()) all.push_back(from);
  for (const auto& set : {message.to(), message.cc(), message.bcc(), message.replyTo()})
    all.insert(all.end(), set.begin(), set.end());
  return all;
}

std::string debug_description(const VLMMessage& message) {
  std::string subject = "nil";
  if (auto text = message.subject()) {
    auto [prefix, cut] = utf8_prefix(*text, 30);
    subject = cut ? prefix + "..." : prefix;
  }
  std::string folders;
  for (const VLMFolder& folder : message.folders()) {
    if (!folders.empty()) folders += ", ";
    folders += folder.name().value_or("nil");
  }
  const nova::data::Date date = message.internal_date().value_or(message.object().transaction().now());
  return "VLM local_draft:" + std::to_string(message.local_draft()) + " sub:" + subject + " [" + folders + "] " +
         gmt_text(date);
}

}  // namespace VLMMessageUtility
