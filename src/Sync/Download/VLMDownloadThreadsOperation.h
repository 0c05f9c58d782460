// The download of a page of threads: the threads (`gmail_threads`, else the previous
// operation's list of threads or threads.list page) in bunches of `chunk_size`, one bunch after
// the other, each one threads.get batch and one store transaction, the messages tagged with the
// search. Result: the bunches' VLMMessageShadow values in bunch order; a bunch's error ends the
// download with it (what earlier bunches stored stays stored).
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class VLMDownloadThreadsOperation : public VLMOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  // At least 1.
  std::size_t chunk_size = 10;
  std::optional<VLMSearchInfo> search_info;
  std::optional<std::vector<VLMGmailThread>> gmail_threads;

  // Fails with data_error.missing_account; no threads finish at once with an empty list.
  void execute() override;
};
