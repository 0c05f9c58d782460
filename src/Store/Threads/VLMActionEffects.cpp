// What a pending user action shows in the lists before its server call has run: hidden sort rows,
// and the local Unread / Starred membership of the flag commands.
#include "Store/Actions/VLMActionUtility.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMAccountFolders.h"
#include "Store/Threads/VLMSortThreadUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

#include <algorithm>

using vlm_threads::is_type;

namespace {

// Decides whether one action hides the thread's row in one folder. A delete hides it everywhere,
// trash and spam everywhere but in their own folder, and other cases depend on the action's remove
// list. For action_trash, a generic folder's row is hidden at once, while the trash folder's row
// falls through to that list.
bool hides_row(const VLMAction& action, const VLMFolder& folder) {
  const std::string type = action.action_type().value_or("");
  if (type == "action_delete") return true;
  if (type == "action_trash" && !is_type(folder, folder_type::trash)) return true;
  if (type == "action_mark_as_spam" && !is_type(folder, folder_type::spam)) return true;
  const std::vector<VLMFolder> removed = action.action_folders_remove();
  return std::find(removed.begin(), removed.end(), folder) != removed.end();
}

}  // namespace

// Both conditions must hold, so once an action can no longer run it stops hiding rows at the next
// apply_pending_actions.
bool VLMSortThreadUtility::is_pending_action(const VLMAction& action) {
  return VLMActionUtility::may_still_run(action) && action.action_temp_remove_folder() > 0;
}

// Works out each row's flag afresh from the actions still pending, so the same call hides rows and
// brings them back.
void VLMSortThreadUtility::apply_pending_actions(const VLMThread& thread) {
  const std::vector<VLMThreadSort> rows = thread.sort_threads();
  if (rows.empty()) return;
  std::vector<VLMAction> pending;
  for (const VLMAction& action : thread.actions())
    if (is_pending_action(action)) pending.push_back(action);

  for (const VLMThreadSort& row : rows) {
    const VLMFolder folder = row.folder();
    // Rows without a folder and All Mail rows are skipped, so even a delete leaves their flag as
    // it is.
    if (!folder || is_type(folder, folder_type::all_mail)) continue;
    const bool hidden = std::any_of(pending.begin(), pending.end(),
                                    [&folder](const VLMAction& action) { return hides_row(action, folder); });
    // Written only when it changes, so an unchanged thread leaves its rows untouched.
    const std::int16_t wanted = hidden ? 1 : 0;
    if (row.action_removed() != wanted) row.set_action_removed(wanted);
  }
}

// Translates the command into one folder and a direction, then changes that membership on each
// message get_messages returns.
void VLMSortThreadUtility::apply_flag_action(const VLMThread& thread, std::string_view action_type,
                                             nova::data::Transaction& transaction) {
  const VLMAccount account = thread.account();
  const VLMFolder unread = vlm_threads::account_folder_of_type(account, folder_type::unread);
  const VLMFolder starred = vlm_threads::account_folder_of_type(account, folder_type::starred);
  const std::vector<VLMMessage> live = VLMThreadUtility::get_messages(thread);
  // Both folders are required although a command uses just one: without a Starred folder, marking
  // as read does nothing either.
  if (!unread || !starred || live.empty()) return;

  VLMFolder folder;
  bool add = false;
  if (action_type == "action_mark_as_unread") {
    folder = unread;
    add = true;
  } else if (action_type == "action_mark_as_read") {
    folder = unread;
  } else if (action_type == "action_mark_as_starred") {
    folder = starred;
    add = true;
  } else if (action_type == "action_mark_as_unstarred") {
    folder = starred;
  } else {
    return;
  }

  for (const VLMMessage& message : live) {
    if (add) {
      message.add_to_folders(folder);
      // Runs after the membership change, so it sees the new set of folders.
      VLMMessageUtility::flags_from_folders(message, true, transaction);
      continue;
    }
    message.remove_from_folders(folder);
    VLMMessageUtility::flags_from_folders(message, true, transaction);
    // A message whose only folder was Unread has 0 left once marked as read, so a local draft is
    // marked deleted and the thread refreshed. One that is also in another folder still has 1 and
    // skips this.
    if (message.folders_count() == 0) {
      if (VLMLocalMessage draft = VLMLocalMessage::cast(message.object()))
        VLMMessageUtility::mark_local_draft_deleted(draft, transaction);
      VLMThreadUtility::refresh_thread(message.thread(), transaction);
    }
  }
}
