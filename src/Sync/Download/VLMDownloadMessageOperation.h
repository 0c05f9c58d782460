// The download of listed messages in bunches of `chunk_size`, one bunch after the other: first
// the messages to download (fetched unless `already_downloaded`), then the ones the store holds
// (never fetched again: their list entries go to message building). Input: `gmail_messages`
// (all to download), else the previous operation's list of messages (the same) or
// VLMFilterMessagesInfo; without input, or with both lists empty, it finishes with no result.
// Result: the bunches' VLMMessageShadow values in bunch order.
#pragma once

#include "Core/Operations/VLMOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMDownloadMessageOperation : public VLMOperation<VLMValueList> {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::string format = "full";
  bool already_downloaded = false;
  std::size_t chunk_size = 10;
  std::optional<VLMSearchInfo> search_info;

  // Fails with data_error.missing_account.
  void execute() override;
};
