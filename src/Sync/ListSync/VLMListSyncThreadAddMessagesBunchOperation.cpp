#include "Sync/ListSync/VLMListSyncThreadAddMessagesBunchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/ListSync/VLMListSyncThreadGetMessagesGmailOperation.h"
#include "Sync/ListSync/VLMListSyncThreadParseMessagesOperation.h"

void VLMListSyncThreadAddMessagesBunchOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  if (!gmail_messages) {
    if (VLMOperationPtr previous = previous_operation()) gmail_messages = previous->result().as<std::vector<VLMGmailMessage>>();
    if (!gmail_messages) throw VLMError(data_error::missing_messages);
  }
  auto fetch = std::make_shared<VLMListSyncThreadGetMessagesGmailOperation>();
  fetch->account_shadow = folder_shadow->account_shadow;
  std::vector<std::string> ids;
  for (const VLMGmailMessage& message : *gmail_messages)
    if (message.id) ids.push_back(*message.id);
  fetch->messages_id = std::move(ids);
  fetch->format = format;
  auto store = std::make_shared<VLMListSyncThreadParseMessagesOperation>();
  store->account_shadow = folder_shadow->account_shadow;
  run_children({fetch, store}, chain_mode::last);
}
