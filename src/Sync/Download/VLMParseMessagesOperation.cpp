/*
 * Gathers Gmail messages from the field or the previous operation's result, stores them and
 * returns snapshots of what was stored. The input is split into messages already present and
 * messages to store, and each group goes through parse_messages separately inside the same
 * transaction, so the sort never mixes them.
 */
#include "Sync/Download/VLMParseMessagesOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Logging/VLMLog.h"
#include "Store/Shadows/VLMMessageShadow.h"
#include "Sync/Download/VLMFilterMessagesInfo.h"
#include "Sync/Gmail/VLMGmailBatchLog.h"
#include "Sync/Gmail/VLMGmailJson.h"
#include "Sync/Messages/VLMMessageUtility.h"

#include <algorithm>

VLMValueList VLMParseMessagesOperation::transaction_body(nova::data::Transaction& transaction) {
  std::vector<VLMGmailMessage> to_store;
  std::vector<VLMGmailMessage> present;
  // A set list wins even when empty; the previous operation is then not read.
  if (gmail_messages) {
    to_store = *gmail_messages;
  } else if (const VLMOperationPtr previous = previous_operation()) {
    const VLMValue input = previous->result();
    if (const auto* list = input.get<std::vector<VLMGmailMessage>>()) {
      to_store = *list;
    } else if (const auto* info = input.get<VLMFilterMessagesInfo>()) {
      to_store = info->gmail_messages_to_download;
      present = info->gmail_messages_present;
    } else if (const auto* batch = input.get<nova::google::BatchResult>()) {
      // Answers that could not be read are logged together with the failed parts; neither stops
      // the readable messages from being stored.
      auto read = vlm_gmail_json::messages_of_batch(*batch);
      vlm_log_batch_failures(*batch, read.unreadable, "VLMParseMessagesOperation batch error");
      for (auto& [id, message] : read.values) to_store.push_back(std::move(message));
    }
  }
  VLMValueList stored = parse_messages(std::move(present), transaction);
  VLMValueList added = parse_messages(std::move(to_store), transaction);
  stored.insert(stored.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
  return stored;
}

VLMValueList VLMParseMessagesOperation::parse_messages(std::vector<VLMGmailMessage> messages,
                                                       nova::data::Transaction& transaction) {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  if (messages.empty()) return {};
  // A message without internalDate counts as 0 and so sorts behind dated ones: dates 5, none, 9
  // become 9, 5, none.
  std::stable_sort(messages.begin(), messages.end(), [](const VLMGmailMessage& a, const VLMGmailMessage& b) {
    return a.internal_date.value_or(0) > b.internal_date.value_or(0);
  });
  // The shadow may outlive its account, so the account is looked up again in this transaction.
  const VLMAccount account = account_shadow->account.in(transaction);
  if (!account) throw VLMError(data_error::missing_account);

  VLMValueList shadows;
  const auto owner = VLMAccountShadow::make(account);  // one for the whole bunch
  for (const VLMMessage& message : VLMMessageUtility::create_messages(messages, account, search_info, transaction)) {
    if (!message) continue;
    // A snapshot that fails with VLMError costs only its own entry in the result; the loop goes on
    // and the error does not leave the transaction body.
    try {
      shadows.emplace_back(VLMMessageShadow::make(message, owner));
    } catch (const VLMError& error) {
      ::log_error("VLMParseMessagesOperation shadow " + error.text());
    }
  }
  return shadows;
}
