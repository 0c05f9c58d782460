// Splits Gmail messages against the store in one transaction: repeated ids dropped (the first
// of each id kept, in order), then one lookup of the account's stored messages with those ids
// (sub-entities and local drafts left out: a local draft with the same Gmail id is not a stored
// copy). The messages are `gmail_messages`, else the previous operation's list of messages,
// else none (an empty info). Every return logs "filter_messages gmail_messages_present N
// gmail_messages_to_download M" at verbose level.
//
// With no store hit every message is to download (also one without id); otherwise a message
// without id goes to neither list.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Download/VLMFilterMessagesInfo.h"

#include <memory>
#include <optional>
#include <vector>

class VLMFilterMessagesDataOperation : public VLMDataOperation<VLMFilterMessagesInfo> {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<VLMSearchInfo> search_info;  // carried, not read

  // Throws data_error.missing_account without account shadow or when the account is gone
  // (only when there are messages to look up).
  VLMFilterMessagesInfo transaction_body(nova::data::Transaction& transaction) override;
  VLMFilterMessagesInfo filter_messages(nova::data::Transaction& transaction);

 private:
  void split(VLMFilterMessagesInfo& info, nova::data::Transaction& transaction);
};
