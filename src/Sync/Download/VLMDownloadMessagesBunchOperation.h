// One bunch of a message download: unless `already_downloaded`, users.messages.get of the
// bunch's messages as one batch; then the store step, with the batch's successes or with the
// bunch's own messages as they are. Result: the store step's list of VLMMessageShadow values.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMDownloadMessagesBunchOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::string format = "full";
  bool already_downloaded = false;
  std::optional<VLMSearchInfo> search_info;

  // Logs "> download message bunch N already_downloaded B search_info S" at verbose level.
  void execute() override;
};
