// One bunch of the message fetch: messages.get for each message of the bunch in one Gmail batch
// (VLMListSyncThreadGetMessagesGmailOperation), then the answers stored in one transaction
// (VLMListSyncThreadParseMessagesOperation). Result: the store step's list.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Shadows/VLMFolderShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMListSyncThreadAddMessagesBunchOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMFolderShadow> folder_shadow;
  // Absent: the previous operation's std::vector<VLMGmailMessage>.
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::string format = "full";

  // Throws data_error.missing_folder without folder, data_error.missing_messages without messages.
  void execute() override;
};
