// A message's folders and flags from its Gmail labels.
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <algorithm>
#include <set>

namespace {

std::string lower_ascii_label(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

namespace VLMMessageUtility {

bool apply_labels(const VLMMessage& message, const VLMGmailMessage& gmail_message) {
  static const std::vector<std::string> no_labels;
  // Gmail leaves labelIds out of a get answer for a message without labels; a list entry never
  // has them.
  if (!gmail_message.label_ids && gmail_message.source == gmail_message_source::list_entry) return false;
  const std::vector<std::string>& labels = gmail_message.label_ids ? *gmail_message.label_ids : no_labels;
  const VLMAccount account = message.account();
  if (!account) return false;

  std::set<std::string> old_ids;
  for (const VLMFolder& folder : message.folders()) old_ids.insert(folder.gmailLabelId().value_or(""));
  const std::set<std::string> new_ids(labels.begin(), labels.end());
  if (old_ids == new_ids) return false;

  for (auto setter : {&VLMMessage::set_unread, &VLMMessage::set_starred, &VLMMessage::set_flagged, &VLMMessage::set_spam,
                      &VLMMessage::set_trash, &VLMMessage::set_sent})
    (message.*setter)(0);
  std::vector<VLMFolder> folders;
  for (const std::string& label_id : labels) {
    const VLMFolder folder = label_to_folder(label_id, message, account);
    if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  message.set_folders(folders);
  return true;
}

VLMFolder label_to_folder(const std::string& label_id, const VLMMessage& message, const VLMAccount& account) {
  const std::string lower = lower_ascii_label(label_id);
  if (lower == "chat") return {};
  if (lower == "unread") {
    message.set_unread(1);
  } else if (lower == "starred") {
    message.set_starred(1);
    message.set_flagged(1);
  } else if (lower == "spam") {
    message.set_spam(1);
  } else if (lower == "trash") {
    message.set_trash(1);
  } else if (lower == "sent") {
    message.set_sent(1);
  }
  const VLMFolder folder = VLMAccountUtility::folder_with_label_id(account, label_id);
  if (!folder) log_error("missing folder " + label_id);
  return folder;
}

}  // namespace VLMMessageUtility
