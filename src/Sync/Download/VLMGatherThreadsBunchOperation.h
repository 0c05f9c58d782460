// The messages of a threads.get batch (the previous operation's batch result): the messages of
// every thread that came, concatenated in the order the client hands the threads out. Failed
// parts are logged (each at error level, then once "VLMGatherThreadsBunchOperation batch
// error" as a warning) and left out; they are no error of the operation. Without a batch result
// before it, it fails with gmail_error.missing_batch_result.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <optional>
#include <vector>

class VLMGatherThreadsBunchOperation : public VLMOperation<std::vector<VLMGmailMessage>> {
 public:
  // Carried for the steps after it.
  std::optional<VLMSearchInfo> search_info;

  void execute() override;
};
