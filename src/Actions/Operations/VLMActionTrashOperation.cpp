/*
 * Trashes messages on Gmail and then in the local store. run_action builds the steps and runs them
 * as one chain. The store step's update_store resolves the account, its Trash folder and the
 * target messages, then hands them to trash_messages, which works within the transaction it is
 * given.
 */
#include "Actions/Operations/VLMActionTrashOperation.h"

#include "Accounts/Google/VLMThreadTrashGmailOperation.h"
#include "Actions/Operations/VLMActionChainSteps.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"

void VLMActionTrashOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  auto [gmail, store] =
      vlm_action_gmail_and_store_steps<VLMThreadTrashGmailOperation, VLMActionTrashCompleteDataOperation>(shadow);
  auto counters = vlm_action_counters_step(shadow, {"TRASH"});
  // As in the send-draft chain, the class named here is that of the step that still runs after a
  // failure or a cancel, to write the outcome.
  run_children({gmail, store, counters}, chain_mode::op_class, vlm_class<VLMActionTrashCompleteDataOperation>());
}

void VLMActionTrashCompleteDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& shadow,
                                                       nova::data::Transaction& transaction) {
  const VLMAccount account = checked_account(shadow, {404}, transaction);
  const VLMFolder trash = VLMAccountUtility::folder_of_type(account, raw_value(folder_type::trash));
  // Thrown before a message is touched, so without a Trash folder the messages stay in their
  // folders.
  if (!trash) throw VLMError(data_error::missing_account);
  trash_messages(target_messages(*shadow, account, message_mode, transaction), trash, transaction);
}

void VLMActionTrashCompleteDataOperation::trash_messages(const std::vector<VLMMessage>& messages,
                                                         const VLMFolder& trash, nova::data::Transaction& transaction) {
  for (const VLMMessage& message : messages) {
    // Trash is joined first, so the message is never without a folder while the others are
    // dropped.
    message.add_to_folders(trash);
    VLMMessageUtility::flags_from_folders(message, true, transaction);
    VLMContactUtility::rank_message(message, contact_rank::rank_trash, transaction);
    for (const VLMFolder& folder : message.folders()) {
      // Keeps the folder just joined: a message in Inbox and Trash loses only Inbox.
      if (folder.folderType() != raw_value(folder_type::trash))
        VLMMessageUtility::remove_from_folder(message, folder, transaction);
    }
  }
}
