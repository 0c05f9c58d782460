// The comparison of one page of the thread-list sync with the store, in one transaction:
// stored messages that no longer represent one of the page's threads leave the folder, stored
// messages of the page take the server's labels again, and the page's messages the store lacks
// are listed (VLMListSyncThreadUtility). A label the server reports empty (not All Mail) resets
// the folder instead. The threads are `gmail_threads`, else the previous operation's threads.get
// batch; its failures are logged ("VLMListSyncThreadDataOperation batch error") and the failed
// threads' rows are left as they are.
//
// Result: the page's VLMListSyncThreadResultInfo.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"
#include "Sync/ListSync/VLMListSyncThreadPageInput.h"
#include "Sync/ListSync/VLMListSyncThreadResultInfo.h"
#include "Sync/ListSync/VLMListSyncThreadRollerOperationProtocol.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class VLMListSyncThreadDataOperation : public VLMDataOperation<VLMListSyncThreadResultInfo> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::optional<std::vector<VLMGmailThread>> gmail_threads;
  bool load_more = false;
  bool resync = false;  // handed down; nothing acts on it
  std::size_t round = 0;
  std::weak_ptr<VLMListSyncThreadRollerOperationProtocol> sync_roller_delegatex;

  // Throws data_error.missing_folder, data_error.missing_account; passes store errors on.
  VLMListSyncThreadResultInfo transaction_body(nova::data::Transaction& transaction) override;
  VLMListSyncThreadResultInfo compare_page(const VLMListSyncThreadPageInput& page, nova::data::Transaction& transaction);
};
