// The apply step of one page of the thread-list sync: the page comparison's new messages are
// fetched in full and stored ten at a time (VLMListSyncThreadAddMessagesOperation), then the
// threads that lost a message are read again (VLMListSyncThreadRemoveCheckOperation, which
// runs whatever the fetch did). Result and error: the message fetch's.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/ListSync/VLMListSyncThreadResultInfo.h"

#include <memory>
#include <optional>

class VLMListSyncThreadResultOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  // Absent: the previous operation's result, when it is one.
  std::optional<VLMListSyncThreadResultInfo> list_sync_info;

  void execute() override;
};
