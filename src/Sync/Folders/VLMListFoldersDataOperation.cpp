/*
 * Merges in two phases: the first only compares labels with folders and sorts the differences into
 * three lists, the second writes them. `transaction_body` chooses the labels and resolves the
 * account, then `sync_folders` does the work on the transaction it is given. Everything is matched
 * by label id, so a renamed label keeps its folder.
 */
#include "Sync/Folders/VLMListFoldersDataOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Folders/VLMFolderUtility.h"

#include <glib.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Color = VLMGmailLabel::Color;

// A label without a colour yields a default Color, so a colour removed in Gmail counts as a
// difference and overwrites the folder's old one.
Color color_of(const VLMGmailLabel& label) { return label.color.value_or(Color{}); }

// Must compare the same three fields that `update_folder` writes: one compared but not written
// would report a change on every merge, one written but not compared could stay stale.
bool differs(const VLMFolder& folder, const VLMGmailLabel& label) {
  const Color color = color_of(label);
  return folder.path() != label.name || folder.folder_color() != color.textColor ||
         folder.folder_bg_color() != color.backgroundColor;
}

void update_folder(const VLMFolder& folder, const VLMGmailLabel& label) {
  const Color color = color_of(label);
  folder.set_path(label.name);
  folder.set_folder_color(color.textColor);
  folder.set_folder_bg_color(color.backgroundColor);
}

// Path and label id hold the untranslated constant, which other code compares with; only the name
// depends on the language.
void add_all_mail_folder(const VLMAccount& account, nova::data::Transaction& t) {
  VLMFolder folder = VLMFolder::create(t);
  folder.set_account(account);
  folder.set_path(std::string(VLMListFoldersDataOperation::all_mail_id));
  folder.set_name(std::string(g_dgettext("nova", VLMListFoldersDataOperation::all_mail_id)));
  folder.set_folderType(raw_value(folder_type::all_mail));
  folder.set_folder_visible(1);
  folder.set_gmailLabelId(std::string(VLMListFoldersDataOperation::all_mail_id));
}

}  // namespace

bool VLMListFoldersDataOperation::transaction_body(nova::data::Transaction& t) {
  if (VLMOperationPtr previous = previous_operation()) {
    if (auto listed = previous->result().as<VLMGmailLabelList>()) response = std::move(listed);
  }
  // The shadow is only a snapshot, so the stored account is looked up in this transaction and may
  // be gone by now.
  const VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account || !response) throw VLMError(data_error::missing_account);
  return sync_folders(account, *response, t);
}

bool VLMListFoldersDataOperation::sync_folders(const VLMAccount& account, const VLMGmailLabelList& response,
                                               nova::data::Transaction& t) {
  // Labels without an id take no part.
  std::vector<const VLMGmailLabel*> labels;
  std::set<std::string> label_ids;
  // An absent list is treated like an empty one.
  if (response.labels) {
    for (const VLMGmailLabel& label : *response.labels) {
      if (!label.id) continue;
      // Points into `response`, as do `added` and `updated` later, so the list must stay unchanged
      // until the merge ends.
      labels.push_back(&label);
      label_ids.insert(*label.id);
    }
  }

  std::vector<VLMFolder> detached;
  // When two folders share a label id, the one met later wins.
  std::map<std::string, VLMFolder> folders_by_label;
  for (const VLMFolder& folder : account.folders()) {
    const std::optional<std::string> id = folder.gmailLabelId();
    if (!id) continue;
    folders_by_label[*id] = folder;
    // Tests every labelled folder rather than the map, so two folders sharing an unlisted id are
    // both detached.
    if (*id != all_mail_id && !label_ids.count(*id)) detached.push_back(folder);
  }
  std::vector<const VLMGmailLabel*> added;
  std::vector<std::pair<VLMFolder, const VLMGmailLabel*>> updated;
  // With folders L1 (path "Old") and L2, and labels L1 (name "New") and L3, L1 is updated, L3
  // added and L2 detached.
  for (const VLMGmailLabel* label : labels) {
    const auto found = folders_by_label.find(*label->id);
    if (found == folders_by_label.end()) {
      added.push_back(label);
    } else if (differs(found->second, *label)) {
      updated.emplace_back(found->second, label);
    }
  }

  // Comes before the early return, so a merge without differences still creates this folder and
  // then returns false.
  if (!VLMAccountUtility::folder_of_type(account, raw_value(folder_type::all_mail))) add_all_mail_folder(account, t);
  if (detached.empty() && added.empty() && updated.empty()) return false;

  for (const auto& [folder, label] : updated) update_folder(folder, *label);
  // create_folder places each new folder in the account.
  for (const VLMGmailLabel* label : added) VLMFolderUtility::create_folder(account, *label, t);
  for (const VLMFolder& folder : detached) account.remove_from_folders(folder);
  log_verbose("sync_folders added " + std::to_string(added.size()) + " deleted " + std::to_string(detached.size()) +
              " updated " + std::to_string(updated.size()));
  return true;
}
