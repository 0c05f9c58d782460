// Which stored actions may still run, and the order in which a batch's leaf actions run.
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Enums/VLMActionType.h"
#include "Store/Enums/VLMStoredEnums.h"

#include <algorithm>

namespace {

// Walks the tree depth first and appends to one shared list, so before sorting the leaves stand in
// the order in which the shadows list them.
void collect_leaves(const std::vector<std::shared_ptr<VLMActionShadow>>& shadows,
                    std::vector<std::shared_ptr<VLMActionShadow>>& leaves) {
  for (const std::shared_ptr<VLMActionShadow>& shadow : shadows) {
    // Tested before the group check, so a group set not to run is dropped without its sub-actions
    // being visited.
    if (!shadow || shadow->act_no_run != 0) continue;
    if (shadow->act_group != 0) {
      // The group itself is not added, so a group without sub-actions leaves no trace in the
      // result.
      collect_leaves(shadow->actions_sub_shadow, leaves);
    } else {
      leaves.push_back(shadow);
    }
  }
}

std::vector<VLMAction> still_running(const std::vector<VLMAction>& actions) {
  std::vector<VLMAction> kept;
  for (const VLMAction& action : actions)
    if (VLMActionUtility::may_still_run(action)) kept.push_back(action);
  return kept;
}

}  // namespace

std::vector<std::shared_ptr<VLMActionShadow>> VLMActionUtility::flatten_actions(
    const std::vector<std::shared_ptr<VLMActionShadow>>& shadows) {
  std::vector<std::shared_ptr<VLMActionShadow>> leaves;
  collect_leaves(shadows, leaves);
  // Sorting waits until the whole tree is flat, so leaves of different groups can interleave:
  // dates 1 and 5 in one group and 3 in another run as 1, 3, 5.
  std::stable_sort(leaves.begin(), leaves.end(), [](const auto& a, const auto& b) {
    return a->act_create_date < b->act_create_date;
  });
  return leaves;
}

// All conditions must hold together; a retry count of 4 still passes and 5 does not. An absent
// action_is_retryable reads 0 and rules the record out.
bool VLMActionUtility::may_still_run(const VLMAction& action) {
  const std::int16_t state = action.action_run_state();
  return action.action_no_run() != 1 && state != raw_value(vlm_action_run_state::done) &&
         state != raw_value(vlm_action_run_state::canceled) && action.action_is_retryable() != 0 &&
         action.action_retry() < 5;
}

std::vector<VLMAction> VLMActionUtility::retryable_actions(const VLMThread& thread) {
  return still_running(thread.actions());
}

std::vector<VLMAction> VLMActionUtility::retryable_actions(const VLMMessage& message) {
  return still_running(message.actions());
}

// The type decides only when no folder is listed for removal, so a delete or trash with an empty
// list still counts.
bool VLMActionUtility::temp_remove_folder(const VLMAction& action) {
  if (action.action_folders_remove_count() > 0) return true;
  const vlm_action_type type = vlm_action_type_of(action.action_type());
  return type == vlm_action_type::delete_ || type == vlm_action_type::trash;
}
