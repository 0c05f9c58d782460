#include "Sync/Push/VLMMessageFromPushDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Queries/VLMAccountQueryUtility.h"
#include "Sync/Messages/VLMMessageUtility.h"

VLMShadowRef<VLMThread> VLMMessageFromPushDataOperation::transaction_body(nova::data::Transaction& t) {
  if (!account_mail) throw VLMError(data_error::missing_account);
  const VLMAccount account = VLMAccountQueryUtility::fetch_account_by_mail(*account_mail, t);
  if (!account) throw VLMError(data_error::missing_account);
  if (!message_id) throw VLMError(data_error::missing_message);
  const VLMMessage message = VLMMessageUtility::find_message(account, *message_id, t);
  if (!message) throw VLMError(data_error::missing_message);
  const VLMThread thread = message.thread();
  if (!thread) throw VLMError(data_error::missing_thread);
  return VLMShadowRef<VLMThread>(thread);
}
