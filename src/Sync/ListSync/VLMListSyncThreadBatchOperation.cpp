#include "Sync/ListSync/VLMListSyncThreadBatchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Gmail/VLMGmailGetQueries.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/ListSync/VLMGmailThreadBatch.h"

namespace {

std::vector<std::string> ids_of(const std::vector<VLMGmailThread>& threads) {
  std::vector<std::string> ids;
  ids.reserve(threads.size());
  for (const VLMGmailThread& thread : threads)
    if (thread.id) ids.push_back(*thread.id);
  return ids;
}

}  // namespace

const std::optional<std::vector<std::string>>& VLMListSyncThreadBatchOperation::resolve_thread_ids() {
  if (!thread_ids && !resolved_) {
    resolved_ = true;
    if (const VLMOperationPtr previous = previous_operation()) {
      const VLMValue input = previous->result();
      if (const auto* threads = input.get<std::vector<VLMGmailThread>>()) {
        thread_ids = ids_of(*threads);
      } else if (const auto* list = input.get<VLMGmailThreadList>()) {
        thread_ids = ids_of(list->threads);
      }
    }
  }
  return thread_ids;
}

bool VLMListSyncThreadBatchOperation::should_execute() {
  const auto& ids = resolve_thread_ids();
  return ids && !ids->empty();
}

nova::google::ServiceQuery VLMListSyncThreadBatchOperation::build_query() {
  const auto& ids = resolve_thread_ids();
  if (!ids) throw VLMError(data_error::missing_thread);
  return vlm_gmail_get::threads(*ids, format);
}

void VLMListSyncThreadBatchOperation::query_completed(VLMValue result, std::optional<VLMError> error) {
  if (error) {
    finish(VLMValue(), std::move(error));
    return;
  }
  auto* batch = result.get<nova::google::BatchResult>();
  if (!batch) {
    finish(VLMValue(), VLMError(gmail_error::missing_batch_result));
    return;
  }
  finish(VLMGmailThreadBatch::read(*batch, thread_ids.value_or(std::vector<std::string>{})), std::nullopt);
}
