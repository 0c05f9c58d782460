/*
 * Decodes the previous operation's batch into threads, logs what failed and flattens the threads'
 * messages into one list for the next step.
 */
#include "Sync/Download/VLMGatherThreadsBunchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailBatchLog.h"
#include "Sync/Gmail/VLMGmailJson.h"

void VLMGatherThreadsBunchOperation::execute() {
  const VLMOperationPtr previous = previous_operation();
  const VLMValue input = previous ? previous->result() : VLMValue();
  const auto* batch = input.get<nova::google::BatchResult>();
  if (!batch) {
    finish(VLMValue(), VLMError(gmail_error::missing_batch_result));
    return;
  }
  auto read = vlm_gmail_json::threads_of_batch(*batch);
  vlm_log_batch_failures(*batch, read.unreadable, "VLMGatherThreadsBunchOperation batch error");

  std::vector<VLMGmailMessage> messages;
  // The messages are moved out of `read`, which isn't used afterwards. A batch with no readable
  // thread gives an empty list, not an error.
  for (auto& [id, thread] : read.values)
    for (VLMGmailMessage& message : thread.messages) messages.push_back(std::move(message));
  finish(std::move(messages), std::nullopt);
}
