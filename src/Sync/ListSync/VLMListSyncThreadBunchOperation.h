// One page of the thread-list sync, a chain of four: the threads.list page
// (VLMListThreadsGmailOperation: the folder's label, older than the folder's oldest stored
// message on load more), one threads.get batch in format "minimal" for its threads, the
// comparison with the store (VLMListSyncThreadDataOperation) and the apply step
// (VLMListSyncThreadResultOperation). Result: the messages the page stored.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperationProtocol.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

class VLMListSyncThreadBunchOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  bool load_more = false;
  bool resync = false;
  std::size_t max_gmail_fetch_results = 10;
  std::optional<std::string> page_token;
  std::size_t round = 0;
  std::weak_ptr<VLMListSyncThreadRollerOperationProtocol> sync_roller_delegatex;

  // Throws data_error.missing_folder without folder snapshot.
  void execute() override;
};
