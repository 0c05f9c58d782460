/*
 * Loads one page of a folder or a search by chaining a list request with the operation that
 * downloads what it lists. `list_thread` picks between a thread chain and a message chain. Without
 * a search, a history update for the folder is added at the end. The page settings are copied into
 * the list step, and the download step takes the listed page as its input.
 */
#include "Sync/Download/VLMListThreadsMessagesOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Sync/Download/VLMDownloadThreadsOperation.h"
#include "Sync/Download/VLMElaborateNewMessagesOperation.h"
#include "Sync/History/VLMHistoryUpdateOperation.h"
#include "Sync/Queries/VLMListMessagesGmailOperation.h"
#include "Sync/Queries/VLMListThreadsGmailOperation.h"

namespace {

// Both list operations take the same fields, so one template fills either. `folder_shadow` is read
// without a check, so `execute` must test it first.
template <class List>
std::shared_ptr<List> list_step(const VLMListThreadsMessagesOperation& page, std::uint64_t page_size) {
  auto list = std::make_shared<List>();
  list->account_shadow = page.folder_shadow->account_shadow;
  list->search_info = page.search_info;
  list->label_id = page.label_id;
  list->olderThanDate = page.olderThanDate;
  list->gmail_max_results = page_size;
  list->page_token = page.page_token;
  return list;
}

}  // namespace

void VLMListThreadsMessagesOperation::execute() {
  if (!folder_shadow) throw VLMError(data_error::missing_folder);
  const std::shared_ptr<VLMAccountShadow> account_shadow = folder_shadow->account_shadow;
  // A search brings its own mode and overwrites the member, whatever the caller had set; the page
  // size below also comes from the search when there is one.
  if (search_info) list_thread = search_info->list_thread;
  const std::uint64_t page_size = search_info ? search_info->max_result : max_gmail_fetch_results;

  VLMOperationList chain;
  const std::type_info* result_class = nullptr;
  if (list_thread) {
    chain.push_back(list_step<VLMListThreadsGmailOperation>(*this, page_size));
    auto download = std::make_shared<VLMDownloadThreadsOperation>();
    download->search_info = search_info;
    download->account_shadow = account_shadow;
    // Only the thread chain has a separate bunch size for searches; the message chain uses
    // `chunk_size` either way.
    download->chunk_size = search_info ? search_chunk_size : chunk_size;
    chain.push_back(std::move(download));
    result_class = vlm_class<VLMDownloadThreadsOperation>();
  } else {
    chain.push_back(list_step<VLMListMessagesGmailOperation>(*this, page_size));
    auto elaborate = std::make_shared<VLMElaborateNewMessagesOperation>();
    elaborate->search_info = search_info;
    elaborate->account_shadow = account_shadow;
    elaborate->chunk_size = chunk_size;
    chain.push_back(std::move(elaborate));
    result_class = vlm_class<VLMElaborateNewMessagesOperation>();
  }
  // The history step runs last, after the download step has ended, and is left out for a search.
  if (!search_info) {
    auto history = std::make_shared<VLMHistoryUpdateOperation>();
    history->folder_shadow = folder_shadow;
    chain.push_back(std::move(history));
  }
  // The result is picked by the download step's class and not by position, because the history
  // step, when there is one, comes last in the chain.
  run_children(chain, chain_mode::op_class, result_class);
}
