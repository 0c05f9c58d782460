/*
 * Deletes the one action record named by its store id, or throws when there is none.
 */
#include "Actions/Records/VLMDeleteActionsDataOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Entities/VLMEntities.h"

void VLMDeleteActionsDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // An unset id gives a null handle, caught below.
  VLMAction record = action ? VLMAction::cast(transaction.object(*action)) : VLMAction();
  if (!record) throw VLMError(action_error::missing_action);
  transaction.delete_object(record.object());
}
