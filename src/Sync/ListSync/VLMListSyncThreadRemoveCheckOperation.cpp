/*
 * Chains a thread read and the data step that applies it. The data step takes its threads from the
 * operation before it, so the batch has to come first in the chain.
 */
#include "Sync/ListSync/VLMListSyncThreadRemoveCheckOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/ListSync/VLMListSyncThreadBatchOperation.h"
#include "Sync/ListSync/VLMListSyncThreadRemoveCheckDataOperation.h"

void VLMListSyncThreadRemoveCheckOperation::execute() {
  // Tested before the folder, so an empty list never throws.
  if (to_check_thread_ids.empty()) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  auto batch = std::make_shared<VLMListSyncThreadBatchOperation>();
  batch->account_shadow = folder_shadow->account_shadow;
  batch->thread_ids = to_check_thread_ids;
  batch->format = "minimal";
  auto data = std::make_shared<VLMListSyncThreadRemoveCheckDataOperation>();
  data->folder_shadow = folder_shadow;
  run_children({batch, data}, chain_mode::last);
}
