/*
 * Removes stored action records, either all of them or the one that `action` refers to. The sweep
 * looks each fetched record up again before deleting it, because deleting a parent takes its
 * sub-records along.
 */
#include "Actions/Retry/VLMActionRecordRemoval.h"

#include "Core/Errors/VLMErrorEnums.h"

void VLMCleanAllActionsDataOperation::transaction_body(nova::data::Transaction& transaction) {
  for (const VLMAction& record : VLMAction::fetch(transaction, VLMAction::request())) {
    // A sub-record can already be gone with its deleted parent.
    if (transaction.object(record.object_id())) transaction.delete_object(record.object());
  }
}

void VLMDeleteActionsDataOperation::transaction_body(nova::data::Transaction& transaction) {
  const VLMAction record = action.in(transaction);
  if (!record) throw VLMError(action_error::missing_action);
  transaction.delete_object(record.object());
}
