#include "Sync/History/VLMHistoryUpdateOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/History/VLMHistoryInfo.h"

#include <algorithm>

std::uint64_t VLMHistoryUpdateOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);

  std::uint64_t listed = 0;
  for (const VLMOperationPtr& previous : previous_operations())
    if (const auto info = previous->result().as<VLMHistoryInfo>()) listed = info->history_id;

  if (!added_messages) {
    const VLMOperationPtr previous = previous_operation();
    const VLMValue input = previous ? previous->result() : VLMValue();
    if (const VLMValueList* list = input.list()) {
      std::vector<std::shared_ptr<VLMMessageShadow>> shadows;
      for (const VLMValue& value : *list)
        if (const auto* shadow = value.get<std::shared_ptr<VLMMessageShadow>>()) shadows.push_back(*shadow);
      added_messages = std::move(shadows);
    }
  }

  const VLMFolder folder = folder_shadow->folder.in(transaction);
  if (!folder) throw VLMError(data_error::missing_folder);
  return store_history_id(folder, std::max(max_history_id(folder, transaction), listed), transaction);
}

std::uint64_t VLMHistoryUpdateOperation::max_history_id(const VLMFolder& folder, nova::data::Transaction& transaction) const {
  std::vector<VLMMessage> messages;
  if (added_messages && !added_messages->empty()) {
    for (const auto& shadow : *added_messages)
      if (const VLMMessage message = shadow ? shadow->message.in(transaction) : VLMMessage()) messages.push_back(message);
  } else {
    messages = folder.messages();
  }
  std::uint64_t highest = 0;
  for (const VLMMessage& message : messages) highest = std::max(highest, message.historyId());
  return highest;
}

std::uint64_t VLMHistoryUpdateOperation::store_history_id(const VLMFolder& folder, std::uint64_t history_id,
                                                          nova::data::Transaction& transaction) {
  folder.set_lastUpdate(transaction.now());
  if (folder.gmailHistoryId() < history_id) {
    folder.set_gmailHistoryId(history_id);
    return history_id;
  }
  return folder.gmailHistoryId();
}
