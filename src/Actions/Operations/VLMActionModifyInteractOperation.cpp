/*
 * Changes labels on Gmail, repeats the change in the store, then refreshes the counters of the
 * folders involved. The Gmail and store steps both start from the action's folder snapshots, and
 * the store step goes ahead only once the Gmail batch result passes the account check. When the
 * action restores messages, each step works out a separate change per message from the labels it
 * held; otherwise one add list and one remove list serve the whole action.
 */
#include "Actions/Operations/VLMActionModifyInteractOperation.h"

#include "Accounts/Google/VLMThreadMessageModifyGmailOperation.h"
#include "Actions/Operations/VLMActionChainSteps.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Actions/VLMActionMessageLabels.h"
#include "Store/Messages/VLMMessageUtility.h"

namespace {

// The account's folders for the label ids, in order; ids without a folder are skipped.
std::vector<VLMFolder> resolve_folders(const VLMAccount& account, const std::vector<std::string>& label_ids) {
  // The folders are read once and searched for each id, and the first match wins. Ids {A, X, B}
  // with no folder for X give the folders of A and B. An account without folders logs one warning
  // per id and gives an empty list.
  const std::vector<VLMFolder> folders = account.folders();
  std::vector<VLMFolder> resolved;
  for (const std::string& id : label_ids) {
    if (folders.empty()) {
      ::log_warn("missing folders");
      continue;
    }
    for (const VLMFolder& folder : folders) {
      if (folder.gmailLabelId() == id) {
        resolved.push_back(folder);
        break;
      }
    }
  }
  return resolved;
}

}  // namespace

void VLMActionModifyInteractOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  const std::vector<std::string> add = vlm_label_ids(shadow->folder_add_shadow);
  const std::vector<std::string> remove = vlm_label_ids(shadow->folder_remove_shadow);
  auto [gmail, store] =
      vlm_action_gmail_and_store_steps<VLMThreadMessageModifyGmailOperation, VLMActionModifyInteractCompleteDataOperation>(
          shadow);
  gmail->folder_add_id = add;
  gmail->folder_remove_id = remove;
  if (shadow->restores_messages()) {
    for (const auto& [message_id, held] : shadow->message_labels) {
      VLMActionMessageLabels::Change change = VLMActionMessageLabels::gmail_change(held, add, remove);
      gmail->id_labels[message_id] = {std::move(change.add), std::move(change.remove)};
    }
  }
  // Folders that lose messages need new counters as much as those that gain them, so adding {A}
  // and removing {B, C} refreshes {A, B, C}.
  std::vector<std::string> ids = add;
  ids.insert(ids.end(), remove.begin(), remove.end());
  auto counters = vlm_action_counters_step(shadow, std::move(ids));

  // The counters step runs last, so the chain is told by class to take its result from the store
  // step instead.
  run_children({gmail, store, counters}, chain_mode::op_class, vlm_class<VLMActionModifyInteractCompleteDataOperation>());
}

void VLMActionModifyInteractCompleteDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& shadow,
                                                                nova::data::Transaction& transaction) {
  const VLMAccount account = checked_account(shadow, {404}, transaction);
  if (shadow->restores_messages()) {
    // Each message gets back what it held.
    const std::vector<std::string> remove = vlm_label_ids(shadow->folder_remove_shadow);
    for (const VLMMessage& message : target_messages(*shadow, account, message_mode, transaction)) {
      const auto held = shadow->message_labels.find(message.gmailMessageId().value_or(""));
      // A message without a record of its held labels is left as it is, since there is nothing to
      // restore it to.
      if (held == shadow->message_labels.end()) continue;
      // Unlike the Gmail change, this one is worked out without the action's add list.
      const VLMActionMessageLabels::Change change = VLMActionMessageLabels::store_change(held->second, remove);
      apply_folders(message, shadow->act_type, resolve_folders(account, change.add),
                    resolve_folders(account, change.remove), transaction);
    }
    return;
  }
  const std::vector<VLMFolder> add = resolve_folders(account, vlm_label_ids(shadow->folder_add_shadow));
  const std::vector<VLMFolder> remove = resolve_folders(account, vlm_label_ids(shadow->folder_remove_shadow));
  for (const VLMMessage& message : target_messages(*shadow, account, message_mode, transaction))
    apply_folders(message, shadow->act_type, add, remove, transaction);
}

void VLMActionModifyInteractCompleteDataOperation::apply_folders(const VLMMessage& message, vlm_action_type type,
                                                                 const std::vector<VLMFolder>& add,
                                                                 const std::vector<VLMFolder>& remove,
                                                                 nova::data::Transaction& transaction) const {
  if (type == vlm_action_type::mark_as_starred)
    VLMContactUtility::rank_message(message, contact_rank::rank_star, transaction);
  // Additions come before removals, so a message moving out of its only folder is not without
  // folders in between; a local draft in that state would be marked deleted.
  for (const VLMFolder& folder : add) {
    message.add_to_folders(folder);
    VLMMessageUtility::flags_from_folders(message, true, transaction);
  }
  for (const VLMFolder& folder : remove) VLMMessageUtility::remove_from_folder(message, folder, transaction);
}
