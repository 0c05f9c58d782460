/*
 * Stores a bunch of Gmail messages for one account and hands back shadows, which can be used after
 * the transaction. The account is resolved first, then one message source is chosen, then
 * everything goes through create_messages in a single call. A missing account fails the operation,
 * while an error during storing is only logged.
 */
#include "Sync/ListSync/VLMListSyncThreadParseMessagesOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/Gmail/VLMGmailBatchLog.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "Sync/Messages/VLMMessageUtility.h"

namespace {

// The messages the bunch's batch brought, its failures logged.
std::vector<VLMGmailMessage> batch_messages(const nova::google::BatchResult& batch) {
  auto read = vlm_gmail_json::messages_of_batch(batch);
  vlm_log_batch_failures(batch, read.unreadable, "VLMListSyncThreadParseMessagesOperation batch error");
  std::vector<VLMGmailMessage> messages;
  messages.reserve(read.values.size());
  // The loop variable is not const so that the messages can be moved out of the read result.
  for (auto& [id, message] : read.values) messages.push_back(std::move(message));
  return messages;
}

}  // namespace

VLMValueList VLMListSyncThreadParseMessagesOperation::transaction_body(nova::data::Transaction& transaction) {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  const VLMAccount account = account_shadow->account.in(transaction);
  if (!account) throw VLMError(data_error::missing_account);

  std::vector<VLMGmailMessage> messages;
  if (gmail_messages) {
    // Copied, so the operation's own input stays as it was given.
    messages = *gmail_messages;
  } else if (const VLMOperationPtr previous = previous_operation()) {
    const VLMValue result = previous->result();
    if (const auto* batch = result.get<nova::google::BatchResult>()) {
      messages = batch_messages(*batch);
    } else if (const auto* list = result.get<std::vector<VLMGmailMessage>>()) {
      messages = *list;
    }
  }

  VLMValueList stored;
  // The body returns normally even after an error here. The whole create_messages call runs before
  // the loop starts, so if it throws, the result is empty; messages that come back null are
  // skipped.
  try {
    const auto owner = VLMAccountShadow::make(account);  // one for the whole bunch
    for (const VLMMessage& message : VLMMessageUtility::create_messages(messages, account, std::nullopt, transaction))
      if (message) stored.emplace_back(VLMMessageShadow::make(message, owner));
  } catch (...) {
    ::log_error("VLMListSyncThreadParseMessagesOperation create_message " +
                vlm_transaction_error(std::current_exception()).text());
  }
  return stored;
}
