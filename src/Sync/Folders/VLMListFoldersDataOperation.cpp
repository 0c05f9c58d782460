#include "Accounts/Folders/VLMListFoldersDataOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Store/Folders/VLMFolderUtility.h"

#include <map>
#include <string>
#include <vector>

namespace {

bool differs(const VLMFolder& folder, const VLMGmailLabel& label) {
  const VLMGmailLabel::Color color = label.color.value_or(VLMGmailLabel::Color{});
  return folder.path() != label.name || folder.folder_color() != color.textColor ||
         folder.folder_bg_color() != color.backgroundColor;
}

void update_folder(const VLMFolder& folder, const VLMGmailLabel& label) {
  const VLMGmailLabel::Color color = label.color.value_or(VLMGmailLabel::Color{});
  folder.set_path(label.name);
  folder.set_folder_color(color.textColor);
  folder.set_folder_bg_color(color.backgroundColor);
}

}  // namespace

bool VLMListFoldersDataOperation::transaction_body(nova::data::Transaction& t) {
  if (VLMOperationPtr previous = previous_operation()) {
    if (auto listed = previous->result().as<VLMGmailLabelList>()) response = std::move(listed);
  }
  const VLMAccount account = account_shadow ? account_shadow->account.in(t) : VLMAccount();
  if (!account || !response) throw VLMError(data_error::missing_account);
  return sync_folders(account, *response, calculate_counters, t);
}

bool VLMListFoldersDataOperation::sync_folders(const VLMAccount& account, const VLMGmailLabelList& response,
                                               bool calculate_counters, nova::data::Transaction& t) {
  // When two folders share a label id, the one met later wins.
  std::map<std::string, VLMFolder> folders_by_label;
  for (const VLMFolder& folder : account.folders()) {
    if (const auto id = folder.gmailLabelId()) folders_by_label[*id] = folder;
  }

  static const std::vector<VLMGmailLabel> no_labels;
  const std::vector<VLMGmailLabel>& labels = response.labels ? *response.labels : no_labels;
  std::vector<const VLMGmailLabel*> added;
  std::size_t updated = 0;
  for (const VLMGmailLabel& label : labels) {
    if (!label.id) continue;
    const auto found = folders_by_label.find(*label.id);
    if (found == folders_by_label.end()) {
      added.push_back(&label);
      continue;
    }
    if (differs(found->second, label)) {
      update_folder(found->second, label);
      ++updated;
    }
    if (calculate_counters) VLMFolderUtility::update_counters(found->second, label);
  }
  for (const VLMGmailLabel* label : added) VLMFolderUtility::create_folder(account, *label, t);

  if (added.empty() && updated == 0) return false;
  log_verbose("sync_folders added " + std::to_string(added.size()) + " deleted 0 updated " + std::to_string(updated));
  return true;
}
