/*
 * Looks the thread up afresh inside the transaction, so one that is gone by then ends in an error
 * before any message is touched.
 */
#include "Sync/Download/VLMDeleteThreadDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Messages/VLMMessageUtility.h"
#include "Store/Threads/VLMThreadUtility.h"

bool VLMDeleteThreadDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const VLMThread found = thread.in(transaction);
  if (!found) throw VLMError(data_error::missing_thread);
  for (const VLMMessage& message : VLMThreadUtility::get_messages(found))
    VLMMessageUtility::delete_message(message, transaction);
  return true;
}
