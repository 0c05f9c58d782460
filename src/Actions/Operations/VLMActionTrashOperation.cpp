#include "Actions/Operations/VLMActionTrashOperation.h"

#include "Accounts/Google/VLMThreadTrashGmailOperation.h"
#include "Actions/Operations/VLMActionGmailTargets.h"
#include "Actions/Operations/VLMActionRefreshFolderLaunchDataOperation.h"
#include "Contacts/Records/VLMContactUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Messages/VLMMessageUtility.h"

void VLMActionTrashOperation::run_action(const std::shared_ptr<VLMActionShadow>& shadow) {
  const VLMActionGmailTargets targets = VLMActionGmailTargets::of(*shadow);
  auto gmail = std::make_shared<VLMThreadTrashGmailOperation>();
  gmail->account_shadow = shadow->account_shadow;
  targets.apply_to(*gmail);

  auto store = VLMActionGenericCompleteDataOperation::make<VLMActionTrashCompleteDataOperation>();
  store->action_shadow = shadow;
  store->message_mode = targets.message_mode;

  auto counters = std::make_shared<VLMActionRefreshFolderLaunchDataOperation>();
  counters->refresh_only_info = true;
  counters->account_shadow = shadow->account_shadow;
  counters->folder_id = std::vector<std::string>{"TRASH"};
  vlm_make_independent_step(*counters);

  run_children({gmail, store, counters}, chain_mode::op_class, vlm_class<VLMActionTrashCompleteDataOperation>());
}

void VLMActionTrashCompleteDataOperation::update_store(const std::shared_ptr<VLMActionShadow>& shadow,
                                                       nova::data::Transaction& transaction) {
  const VLMAccount account = checked_account(shadow, {404}, transaction);
  const VLMFolder trash = VLMAccountUtility::folder_of_type(account, raw_value(folder_type::trash));
  if (!trash) throw VLMError(data_error::missing_account);
  trash_messages(target_messages(*shadow, account, message_mode, transaction), trash, transaction);
}

void VLMActionTrashCompleteDataOperation::trash_messages(const std::vector<VLMMessage>& messages,
                                                         const VLMFolder& trash, nova::data::Transaction& transaction) {
  for (const VLMMessage& message : messages) {
    message.add_to_folders(trash);
    VLMMessageUtility::flags_from_folders(message, true, transaction);
    VLMContactUtility::rank_message(message, contact_rank::rank_trash, transaction);
    for (const VLMFolder& folder : message.folders()) {
      if (folder.folderType() != raw_value(folder_type::trash))
        VLMMessageUtility::remove_from_folder(message, folder, transaction);
    }
  }
}
