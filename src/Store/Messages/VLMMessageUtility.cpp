#include "Store/Messages/VLMMessageUtility.h"

#include "Store/Threads/VLMThreadUtility.h"

#include <chrono>
#include <ctime>
#include <set>

namespace {

bool passes(int filter, std::int16_t flag) {
  if (filter == 1) return flag == 1;
  if (filter == 2) return flag == 0;
  return true;
}

// The first `count` characters of a UTF-8 text (never splitting a character).
std::string utf8_prefix(const std::string& text, std::size_t count) {
  std::size_t i = 0;
  for (std::size_t seen = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == count) break;
      ++seen;
    }
  }
  return text.substr(0, i);
}

bool address_unused(const VLMAddress& address) {
  return address.messageFrom_count() == 0 && address.messageTo_count() == 0 && address.messageCc_count() == 0 &&
         address.messageBcc_count() == 0 && address.messageReplyTo_count() == 0;
}

}  // namespace

bool VLMMessageUtility::is_in_folder_type(const VLMMessage& message, folder_type type) {
  for (const VLMFolder& folder : message.folders())
    if (folder.folderType() == raw_value(type)) return true;
  return false;
}

std::string VLMMessageUtility::debug_description(const VLMMessage& message) {
  std::string folders;
  for (const VLMFolder& folder : message.folders()) {
    if (!folders.empty()) folders += ",";
    folders += folder.name().value_or("");
  }
  std::string date = "-";
  if (auto internal = message.internal_date()) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(*internal);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    if (std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) > 0) date = text;
  }
  return "local_draft=" + std::to_string(message.local_draft()) + " subject=\"" +
         utf8_prefix(message.subject().value_or(""), 30) + "\" folders=[" + folders + "] internal_date=" + date;
}

std::vector<VLMLocalMessage> VLMMessageUtility::unsynced_local_drafts(const std::vector<VLMMessage>& messages) {
  std::vector<VLMLocalMessage> drafts;
  for (const VLMMessage& message : messages) {
    VLMLocalMessage draft = VLMLocalMessage::cast(message.object());
    if (draft && draft.draft_gmailMessageId().value_or("").empty()) drafts.push_back(draft);
  }
  return drafts;
}

std::vector<VLMAttachment> VLMMessageUtility::filter_attachments(const VLMMessage& message, int external_filter,
                                                                 int downloaded_filter) {
  std::vector<VLMAttachment> kept;
  for (const VLMAttachment& attachment : message.attachments())
    if (passes(external_filter, attachment.external()) && passes(downloaded_filter, attachment.downloaded()))
      kept.push_back(attachment);
  return kept;
}

bool VLMMessageUtility::flags_from_folders(const VLMMessage& message, bool force, nova::data::Transaction& transaction) {
  bool unread = false, sent = false, starred = false, spam = false, trash = false;
  const std::vector<VLMFolder> folders = message.folders();
  for (const VLMFolder& folder : folders) {
    switch (static_cast<folder_type>(folder.folderType())) {
      case folder_type::unread: unread = true; break;
      case folder_type::sent: sent = true; break;
      case folder_type::starred: starred = true; break;
      case folder_type::spam: spam = true; break;
      case folder_type::trash: trash = true; break;
      default: break;
    }
  }
  bool changed = false;
  auto update = [&changed](std::int16_t current, bool wanted, auto setter) {
    const std::int16_t value = wanted ? 1 : 0;
    if (current != value) {
      setter(value);
      changed = true;
    }
  };
  update(message.unread(), unread, [&](std::int16_t v) { message.set_unread(v); });
  update(message.sent(), sent, [&](std::int16_t v) { message.set_sent(v); });
  update(message.starred(), starred, [&](std::int16_t v) { message.set_starred(v); });
  update(message.flagged(), starred, [&](std::int16_t v) { message.set_flagged(v); });
  update(message.spam(), spam, [&](std::int16_t v) { message.set_spam(v); });
  update(message.trash(), trash, [&](std::int16_t v) { message.set_trash(v); });

  const bool no_folders = folders.empty();
  if ((changed || no_folders || force) && message.thread())
    VLMThreadUtility::refresh_thread(message.thread(), transaction);
  return changed || no_folders;
}

void VLMMessageUtility::detach_sort_rows(const VLMMessage& message) {
  for (const VLMThreadSort& row : message.sort_message_threads()) {
    row.set_message(VLMMessage{});
    row.set_date(std::nullopt);
  }
  for (const VLMThreadSort& row : message.inverse_sort_message_threads()) {
    row.set_inverse_message(VLMMessage{});
    row.set_inverse_date(std::nullopt);
  }
}

void VLMMessageUtility::delete_message(const VLMMessage& message, bool only_mark, nova::data::Transaction& transaction) {
  if (VLMLocalMessage draft = VLMLocalMessage::cast(message.object())) {
    draft.set_local_deleted_draft(1);
    draft.set_draft_is_online(0);
  }
  const VLMThread thread = message.thread();
  if (only_mark) {
    VLMThreadUtility::refresh_thread(thread, transaction);
    return;
  }

  detach_sort_rows(message);
  message.set_folders({});
  message.set_thread(VLMThread{});
  VLMThreadUtility::refresh_thread(thread, transaction);

  std::vector<VLMAddress> addresses = message.to();
  for (const auto& list : {message.cc(), message.bcc(), message.replyTo()})
    addresses.insert(addresses.end(), list.begin(), list.end());
  if (message.from()) addresses.push_back(message.from());
  const VLMMessageId message_id = message.messageId();

  transaction.delete_object(message.object());
  if (thread && thread.messages_count() == 0) transaction.delete_object(thread.object());
  std::set<nova::data::ObjectId> seen;
  for (const VLMAddress& address : addresses)
    if (seen.insert(address.object_id()).second && address_unused(address)) transaction.delete_object(address.object());
  if (message_id && transaction.object(message_id.object_id())) transaction.delete_object(message_id.object());
}
