/*
 * Wires four steps into one chain: fetch the threads, gather their messages, split these against
 * the store, and parse. Only the fetch is given its input here; each later step reads the result
 * of the one before it.
 */
#include "Sync/Download/VLMDownloadThreadsBunchOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Download/VLMFilterMessagesDataOperation.h"
#include "Sync/Download/VLMGatherThreadsBunchOperation.h"
#include "Sync/Download/VLMGetThreadsGmailOperation.h"
#include "Sync/Download/VLMParseMessagesOperation.h"

void VLMDownloadThreadsBunchOperation::execute() {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (!gmail_threads) throw VLMError(data_error::missing_thread);

  auto get = std::make_shared<VLMGetThreadsGmailOperation>();
  get->account_shadow = account_shadow;
  std::vector<std::string> ids;
  for (const VLMGmailThread& thread : *gmail_threads)
    if (thread.id) ids.push_back(*thread.id);
  get->thread_ids = std::move(ids);

  auto gather = std::make_shared<VLMGatherThreadsBunchOperation>();
  gather->search_info = search_info;

  auto filter = std::make_shared<VLMFilterMessagesDataOperation>();
  filter->account_shadow = account_shadow;
  filter->search_info = search_info;

  auto parse = std::make_shared<VLMParseMessagesOperation>();
  parse->account_shadow = account_shadow;
  parse->search_info = search_info;

  // The order follows from the results: gather needs the batch result, filter needs gather's list
  // of messages, and parse gets filter's info with both lists.
  run_children({get, gather, filter, parse}, chain_mode::last);
}
