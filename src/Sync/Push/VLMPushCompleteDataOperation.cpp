#include "Sync/Push/VLMPushCompleteDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Sync/Push/VLMGmailWatchResponse.h"

#include <chrono>

bool VLMPushCompleteDataOperation::transaction_body(nova::data::Transaction& t) {
  if (!account_shadow) throw VLMError(data_error::missing_account);
  const VLMAccount account = account_shadow->account.in(t);
  if (!account) throw VLMError(data_error::missing_account);
  if (watch == 1) {
    const VLMOperationPtr previous = previous_operation();
    if (const auto* answer = previous ? previous->result().get<VLMGmailWatchResponse>() : nullptr) {
      const std::int64_t seconds = answer->expiration.value_or(0) / 1000;
      account.set_gmailWatchExpirationDate(nova::data::Date(std::chrono::seconds(seconds)));
    }
    account.set_pushState(raw_value(push_condition::p_done));
  } else {
    account.set_gmailWatchExpirationDate(std::nullopt);
    account.set_pushState(raw_value(push_condition::p_none));
  }
  return true;
}
