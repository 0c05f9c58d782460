// One page of a server search for a folder's account, stored through message building tagged
// with the search. Thread mode: users.threads.list, then the thread download (bunches of 100
// threads for a search, else of `chunk_size`). Message mode (a search whose list_thread is
// false, or list_thread false without a search): users.messages.list, then
// VLMElaborateNewMessagesOperation with `chunk_size`. The page size is the search's max_result,
// else max_gmail_fetch_results. A page without a search also raises the folder's history id
// (VLMHistoryUpdateOperation).
//
// Result: the stored messages (VLMMessageShadow values) and the error of the download step
// (VLMDownloadThreadsOperation, or VLMElaborateNewMessagesOperation in message mode). The list
// step stays among the children until the completion has run, for the roller to page on.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class VLMListThreadsMessagesOperation : public VLMOperation<VLMValueList> {
 public:
  // The bunch size of a search's thread download.
  static constexpr std::size_t search_chunk_size = 100;

  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<nova::data::Date> olderThanDate;
  std::optional<std::string> label_id;
  std::size_t chunk_size = 20;
  std::size_t max_gmail_fetch_results = 10;
  std::optional<std::string> page_token;
  bool list_thread = true;
  std::optional<VLMSearchInfo> search_info;

  // Fails with data_error.missing_folder without folder shadow.
  void execute() override;
};
