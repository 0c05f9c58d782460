/*
 * Turns Gmail labels into stored folders and tells how a folder is named and drawn. One table ties
 * each folder type to its label id, display name, icon and sidebar visibility: creation searches
 * it by label id, the name and icon lookups by the stored raw type. A label the table does not
 * list becomes a generic folder, which shows its own path as its name. Creation also copies the
 * label's counters through `update_counters`.
 */
#include "Store/Folders/VLMFolderUtility.h"

#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Core/Utilities/VLMLocalized.h"

#include <glib.h>

#include <array>
#include <optional>

namespace {

// What each folder type is: its Gmail system label (none for All Mail and user labels), the
// English name shown for it (the lookup key of its translation; user labels show their path),
// its image, and whether a folder made from its label is visible in the sidebar.
struct FolderKind {
  folder_type type;
  const char* label_id;
  const char* display_name;
  const char* icon;
  bool visible;
};

// The null entries matter to the lookups: a row without a label id is never matched by label, and
// `generic` has no display name because its folders show their path.
constexpr std::array<FolderKind, 15> kFolderKinds = {{
    {folder_type::inbox, "INBOX", "Inbox", "f_inbox", true},
    {folder_type::starred, "STARRED", "Starred", "f_starred", true},
    {folder_type::sent, "SENT", "Sent", "f_sent", true},
    {folder_type::draft, "DRAFT", "Draft", "f_drafts", true},
    {folder_type::spam, "SPAM", "Spam", "f_spam", true},
    {folder_type::trash, "TRASH", "Trash", "f_trash", true},
    {folder_type::unread, "UNREAD", "Unread", "f_unread", false},
    {folder_type::important, "IMPORTANT", "Important", "f_important", false},
    {folder_type::all_mail, nullptr, "All Mail", "f_allmail", false},
    {folder_type::personal, "CATEGORY_PERSONAL", "Personal", "f_personal", false},
    {folder_type::updates, "CATEGORY_UPDATES", "Updates", "f_updates", false},
    {folder_type::social, "CATEGORY_SOCIAL", "Social", "f_social", false},
    {folder_type::promotions, "CATEGORY_PROMOTIONS", "Promotions", "f_promotions", false},
    {folder_type::forums, "CATEGORY_FORUMS", "Forums", "f_forum", false},
    {folder_type::generic, nullptr, nullptr, "folder", false},
}};

// Returns a pointer into the constant table, so it stays valid; a number without a row, such as 9,
// gives null.
const FolderKind* kind_of_type(std::int16_t raw) {
  for (const FolderKind& kind : kFolderKinds)
    if (raw_value(kind.type) == raw) return &kind;
  return nullptr;
}

// The match is exact, so "inbox" does not find "INBOX". The null test must come first, because
// comparing a string with a null pointer is undefined.
const FolderKind* kind_of_label(const std::optional<std::string>& label_id) {
  if (!label_id) return nullptr;
  for (const FolderKind& kind : kFolderKinds)
    if (kind.label_id && *label_id == kind.label_id) return &kind;
  return nullptr;
}

}  // namespace

namespace VLMFolderUtility {

// "Unknown" covers an empty handle, a generic folder without a path and a type without a row. A
// user label's path is returned untranslated.
std::string folder_name(const VLMFolder& folder) {
  if (!folder) return vlm_localized("Unknown");
  const std::int16_t type = folder.folderType();
  if (type == raw_value(folder_type::generic)) {
    if (std::optional<std::string> path = folder.path()) return *path;
    return vlm_localized("Unknown");
  }
  const FolderKind* kind = kind_of_type(type);
  return kind && kind->display_name ? vlm_localized(kind->display_name) : vlm_localized("Unknown");
}

std::string folder_icon_name(const VLMFolder& folder) {
  const FolderKind* kind = folder ? kind_of_type(folder.folderType()) : nullptr;
  return kind ? kind->icon : "folder";
}

// A count the label does not carry leaves the stored one as it was instead of resetting it to
// zero.
void update_counters(const VLMFolder& folder, const VLMGmailLabel& label) {
  if (label.messagesTotal) folder.set_gmailMessagesTotal(*label.messagesTotal);
  if (label.messagesUnread) folder.set_gmailMessagesUnread(*label.messagesUnread);
  if (label.threadsTotal) folder.set_gmailThreadsTotal(*label.threadsTotal);
  if (label.threadsUnread) folder.set_gmailThreadsUnread(*label.threadsUnread);
}

VLMFolder create_folder(const VLMAccount& account, const VLMGmailLabel& label, nova::data::Transaction& transaction) {
  VLMFolder folder = VLMFolder::create(transaction);
  folder.set_account(account);
  folder.set_path(label.name);
  // Keeps the part after the last slash: "Work/Plans/Old" gives "Old". Without a slash `rfind`
  // returns `npos`, and adding 1 wraps to 0, so the whole name is kept.
  if (label.name) folder.set_name(label.name->substr(label.name->rfind('/') + 1));
  folder.set_gmailLabelId(label.id);
  folder.set_gmailLabelListVisibility(label.labelListVisibility);
  folder.set_gmailMessageListVisibility(label.messageListVisibility);
  folder.set_gmailOwner(label.type);
  if (label.color) {
    folder.set_folder_color(label.color->textColor);
    folder.set_folder_bg_color(label.color->backgroundColor);
  }
  update_counters(folder, label);

  // Set first as the default for user labels; a table match then overrides it. Only visible rows
  // write `folder_visible`, so other folders keep the value a new record starts with.
  folder.set_folderType(raw_value(folder_type::generic));
  if (const FolderKind* kind = kind_of_label(label.id)) {
    folder.set_folderType(raw_value(kind->type));
    if (kind->visible) folder.set_folder_visible(1);
  }
  return folder;
}

// Folders come in the order of this list, not by type number, and a type the account lacks is
// skipped, so the result can be shorter than the list.
std::vector<VLMFolder> system_folders(const VLMAccount& account) {
  std::vector<VLMFolder> folders;
  for (folder_type type : {folder_type::inbox, folder_type::starred, folder_type::spam, folder_type::draft,
                           folder_type::trash, folder_type::sent}) {
    if (VLMFolder folder = VLMAccountUtility::folder_of_type(account, raw_value(type))) folders.push_back(folder);
  }
  return folders;
}

}  // namespace VLMFolderUtility
