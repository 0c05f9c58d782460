#include "Sync/ListSync/VLMListSyncThreadGetMessagesGmailOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"
#include "Sync/Gmail/VLMGmailResources.h"

nova::google::ServiceQuery VLMListSyncThreadGetMessagesGmailOperation::build_query() {
  if (!messages_id) {
    const VLMOperationPtr previous = previous_operation();
    // The result is held here: a pointer into a temporary copy of it would dangle.
    const VLMValue input = previous ? previous->result() : VLMValue();
    const auto* messages = input.get<std::vector<VLMGmailMessage>>();
    if (!messages) throw VLMError(data_error::missing_messages);
    std::vector<std::string> ids;
    for (const VLMGmailMessage& message : *messages)
      if (message.id) ids.push_back(*message.id);
    messages_id = std::move(ids);
  }
  return vlm_gmail_get::messages(*messages_id, format);
}
