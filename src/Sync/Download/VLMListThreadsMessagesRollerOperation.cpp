/*
 * Turns the roller's settings into one page operation per call; the page token comes from the
 * caller.
 */
#include "Sync/Download/VLMListThreadsMessagesRollerOperation.h"

#include "Sync/Download/VLMListThreadsMessagesOperation.h"

VLMOperationPtr VLMListThreadsMessagesRollerOperation::make_operation(const std::optional<std::string>& page_token) {
  auto page = std::make_shared<VLMListThreadsMessagesOperation>();
  page->page_token = page_token;
  // With load_more and a folder shadow, olderThanDate is ignored; load_more without a shadow falls
  // back to it.
  page->olderThanDate = load_more && folder_shadow ? folder_shadow->min_message_date : olderThanDate;
  page->label_id = label_id;
  page->chunk_size = max_chunk_size;
  page->folder_shadow = folder_shadow;
  page->search_info = search_info;
  page->list_thread = list_thread;
  page->max_gmail_fetch_results = max_gmail_fetch_results;
  return page;
}
