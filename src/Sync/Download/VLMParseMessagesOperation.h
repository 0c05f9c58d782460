// The store step of a download, in one transaction: the stored messages (present) first, then
// the new ones, each group newest first by internalDate (stable), through
// VLMMessageUtility::create_messages for the account with the search. Input: `gmail_messages`
// (all new), else the previous operation's result: a list of messages (all new), a
// VLMFilterMessagesInfo (its two lists), or a messages.get batch result (its successes; its
// failures logged with the warning "VLMParseMessagesOperation batch error"), else nothing.
//
// Result: the stored messages as VLMMessageShadow values; messages that could not be stored
// are left out (message building logs them).
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Queries/VLMSearchInfo.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <vector>

class VLMParseMessagesOperation : public VLMDataOperation<VLMValueList> {
 public:
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<VLMSearchInfo> search_info;

  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
  // Throws data_error.missing_account without account shadow (whatever the list), or when the
  // account is gone (for a list with messages).
  VLMValueList parse_messages(std::vector<VLMGmailMessage> messages, nova::data::Transaction& transaction);
};
