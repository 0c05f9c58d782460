#include "Accounts/Google/VLMThreadDeleteGmailOperation.h"

#include "Accounts/Google/VLMGmailUtility.h"

nova::google::ServiceQuery VLMThreadDeleteGmailOperation::build_query() {
  return vlm_gmail_write::batch_for(message_mode, thread_id, message_id, &vlm_gmail_write::remove);
}

void VLMThreadDeleteGmailOperation::finish(VLMValue result, std::optional<VLMError> error) {
  if (error) {
    VLMQueryServiceConnGmailOperation::finish(std::move(result), std::move(error));
    return;
  }
  if (const auto* batch = result.get<nova::google::BatchResult>()) {
    if (VLMGmailUtility::collect_all_batch_errors({*batch}, done_error_code, false).empty()) {
      VLMQueryServiceConnGmailOperation::finish(nova::google::BatchResult{}, std::nullopt);
      return;
    }
  }
  VLMQueryServiceConnGmailOperation::finish(std::move(result), std::nullopt);
}
