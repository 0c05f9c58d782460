// Threads that lost a message from the folder but hold others are read again (threads.get in
// format "minimal", one batch), so that their remaining stored messages take the server's
// labels (VLMListSyncThreadRemoveCheckDataOperation). No ids: finishes at once. Its own error
// (no folder snapshot) is not propagated by the apply step; its children's errors are.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"

#include <memory>
#include <string>
#include <vector>

class VLMListSyncThreadRemoveCheckOperation : public VLMOperation<void> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  std::vector<std::string> to_check_thread_ids;

  // Throws data_error.missing_folder without folder snapshot (when there are ids).
  void execute() override;
};
