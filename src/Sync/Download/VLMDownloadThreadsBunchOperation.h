// One bunch of a thread download: threads.get for the bunch's threads (those with an id, in
// order) as one batch in format "full", their messages gathered, split against the store and
// stored, one step after the other. Result: the store step's list of VLMMessageShadow values.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <vector>

class VLMDownloadThreadsBunchOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<VLMGmailThread>> gmail_threads;
  std::optional<VLMSearchInfo> search_info;

  // Fails with data_error.missing_account, then data_error.missing_thread without threads.
  void execute() override;
};
