/*
 * Gathers the label ids an action touched, adds the selected folder, resolves them to folders of
 * the action's account and hands these to the refresh target. A missing account throws, while
 * having nothing to refresh only logs a warning and ends. The check for a read or unread action
 * looks at the operation just before this one, so it works only directly after the closing step.
 */
#include "Actions/Operations/VLMActionRefreshFolderLaunchDataOperation.h"

#include "Actions/Operations/VLMActionFolderRefreshTarget.h"
#include "Actions/Run/VLMActionGenericCompleteDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Accounts/VLMAccountUtility.h"

#include <algorithm>

namespace {

// True when the step before is the closing step of a mark as read or unread.
bool follows_read_state_action(const VLMBaseOperation& step) {
  // No previous step and a step of another type both give null here, and then the refresh goes
  // ahead, as it does when the closing step cannot find its action.
  const auto* closing = dynamic_cast<const VLMActionGenericCompleteDataOperation*>(step.previous_operation().get());
  if (!closing) return false;
  try {
    const vlm_action_type type = closing->find_action_shadow()->act_type;
    return type == vlm_action_type::mark_as_read || type == vlm_action_type::mark_as_unread;
  } catch (const VLMError&) {
    return false;
  }
}

}  // namespace

void VLMActionRefreshFolderLaunchDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const VLMAccount account = account_shadow ? account_shadow->account.in(transaction) : VLMAccount();
  if (!account) throw VLMError(action_error::missing_account);
  const std::shared_ptr<VLMPublishedFolder> published = selection ? selection : VLMPublishedFolder::shared();
  const VLMFolder selected = published->folder().in(transaction);
  if (follows_read_state_action(*this)) return;

  std::vector<std::string> ids = folder_id.value_or(std::vector<std::string>{});
  if (selected) {
    // The selected folder is matched by label id, not by record: with ids {A, B}, a selected B
    // adds nothing and a selected C gives {A, B, C}.
    const std::string selected_id = selected.gmailLabelId().value_or("");
    if (!selected_id.empty() && std::find(ids.begin(), ids.end(), selected_id) == ids.end()) ids.push_back(selected_id);
  }
  if (ids.empty()) {
    ::log_warn("VLMActionRefreshFolderLaunchDataOperation no folder id");
    return;
  }
  std::vector<VLMFolderRef> folders;
  for (const std::string& id : ids) {
    if (const VLMFolder folder = VLMAccountUtility::folder_with_label_id(account, id)) folders.emplace_back(folder);
  }
  if (folders.empty()) {
    ::log_warn("VLMActionRefreshFolderLaunchDataOperation no folders");
    return;
  }
  const std::shared_ptr<VLMActionFolderRefreshTarget> target = VLMActionFolderRefreshTarget::shared();
  if (refresh_only_info) {
    for (const VLMFolderRef& folder : folders) target->refresh_folder_info(folder);
    return;
  }
  // Only full refreshes depend on a running cycle; the counters refreshes above are sent without
  // asking.
  if (!target->cycle_active()) return;
  for (const VLMFolderRef& folder : folders) target->refresh_folder(folder);
}
