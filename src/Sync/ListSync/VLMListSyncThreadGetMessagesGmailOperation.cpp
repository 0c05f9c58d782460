#include "Sync/ListSync/VLMListSyncThreadGetMessagesGmailOperation.h"

#include "Accounts/Google/VLMGmailWriteQueries.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Net/UrlEncoding.h"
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
  // The id goes into the path percent-encoded, so no id can change which call is made.
  return vlm_gmail_write::batch_of(*messages_id, [this](const std::string& id) {
    return nova::google::Query::get("/gmail/v1/users/me/messages/" + nova::net::percent_encode(id), {{"format", format}});
  });
}
