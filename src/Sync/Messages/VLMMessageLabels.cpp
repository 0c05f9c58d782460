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

// label_to_folder with the folder lookup given: the flags the label sets on the message, and
// the folder `find` names for it ("missing folder" logged when none).
template <class Find>
VLMFolder apply_label(const std::string& label_id, const VLMMessage& message, Find find) {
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
  const VLMFolder folder = find(label_id);
  if (!folder) log_error("missing folder " + label_id);
  return folder;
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
  // The account's folders read once for all the labels (as folder_with_label_id finds them:
  // the first with the label id).
  const std::vector<VLMFolder> account_folders = account.folders();
  auto find = [&](const std::string& id) {
    for (const VLMFolder& folder : account_folders)
      if (const std::optional<std::string> label = folder.gmailLabelId(); label && *label == id) return folder;
    return VLMFolder();
  };
  std::vector<VLMFolder> folders;
  for (const std::string& label_id : labels) {
    const VLMFolder folder = apply_label(label_id, message, find);
    if (folder && std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  message.set_folders(folders);
  return true;
}

VLMFolder label_to_folder(const std::string& label_id, const VLMMessage& message, const VLMAccount& account) {
  return apply_label(label_id, message,
                     [&](const std::string& id) { return VLMAccountUtility::folder_with_label_id(account, id); });
}

}  // namespace VLMMessageUtility
