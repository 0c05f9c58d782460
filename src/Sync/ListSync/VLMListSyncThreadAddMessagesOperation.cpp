#include "Sync/ListSync/VLMListSyncThreadAddMessagesOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/ListSync/VLMListSyncThreadAddMessagesBunchOperation.h"

#include <algorithm>

void VLMListSyncThreadAddMessagesOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  if (!gmail_messages) {
    if (VLMOperationPtr previous = previous_operation()) gmail_messages = previous->result().as<std::vector<VLMGmailMessage>>();
    if (!gmail_messages) throw VLMError(data_error::missing_messages);
  }
  if (gmail_messages->empty()) {
    finish(VLMValueList{}, std::nullopt);
    return;
  }
  const std::size_t size = std::max<std::size_t>(messages_bunch, 1);
  VLMOperationList bunches;
  for (std::size_t first = 0; first < gmail_messages->size(); first += size) {
    const auto begin = gmail_messages->begin() + static_cast<std::ptrdiff_t>(first);
    const auto end = gmail_messages->begin() + static_cast<std::ptrdiff_t>(std::min(first + size, gmail_messages->size()));
    auto bunch = std::make_shared<VLMListSyncThreadAddMessagesBunchOperation>();
    bunch->folder_shadow = folder_shadow;
    bunch->gmail_messages = std::vector<VLMGmailMessage>(begin, end);
    bunch->format = format;
    bunches.push_back(std::move(bunch));
  }
  run_children(bunches, chain_mode::all_flat);
}
