/*
 * Settles which threads to download, cuts them into bunches and runs one child operation for each.
 * Threads set by the caller win over the previous operation's result.
 */
#include "Sync/Download/VLMDownloadThreadsOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Utilities/VLMCollections.h"
#include "Sync/Download/VLMDownloadThreadsBunchOperation.h"

#include <algorithm>

void VLMDownloadThreadsOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (!gmail_threads) {
    const VLMOperationPtr previous = previous_operation();
    const VLMValue input = previous ? previous->result() : VLMValue();
    if (const auto* threads = input.get<std::vector<VLMGmailThread>>()) {
      gmail_threads = *threads;
    } else if (const auto* list = input.get<VLMGmailThreadList>()) {
      gmail_threads = list->threads;
    } else {
      // No previous operation, or a result of another type, counts as no threads, so the download
      // ends below with an empty list and no error.
      gmail_threads.emplace();
    }
  }
  if (gmail_threads->empty()) {
    finish(VLMValueList(), std::nullopt);
    return;
  }
  VLMOperationList bunches;
  // With size 10, 25 threads give bunches of 10, 10 and 5; a size of 0 is raised to 1.
  for (std::vector<VLMGmailThread>& chunk : chunked(*gmail_threads, std::max<std::size_t>(chunk_size, 1))) {
    auto bunch = std::make_shared<VLMDownloadThreadsBunchOperation>();
    bunch->search_info = search_info;
    bunch->gmail_threads = std::move(chunk);
    bunch->account_shadow = account_shadow;
    bunches.push_back(std::move(bunch));
  }
  run_children(bunches, chain_mode::all_flat);
}
