// The store step of one bunch, in one transaction: each Gmail message through
// VLMMessageUtility::create_message for the account, without search. The messages are
// `gmail_messages`, else the previous operation's batch result (its successes; its failures
// are logged, each as "collect_batch_errors batch error …" and once for the bunch as
// "VLMListSyncThreadParseMessagesOperation batch error"), else its std::vector<VLMGmailMessage>,
// else none. Result: the stored messages as VLMMessageShadow values.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"
#include "Sync/Gmail/VLMGmailResources.h"

#include <memory>
#include <optional>
#include <vector>

class VLMListSyncThreadParseMessagesOperation : public VLMDataOperation<VLMValueList> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::optional<std::vector<VLMGmailMessage>> gmail_messages;

  // Throws data_error.missing_account without account shadow or when the account is gone.
  VLMValueList transaction_body(nova::data::Transaction& transaction) override;
};
