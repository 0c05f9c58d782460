#include "Actions/Records/VLMCleanAllActionsDataOperation.h"

#include "Store/Entities/VLMEntities.h"

void VLMCleanAllActionsDataOperation::transaction_body(nova::data::Transaction& transaction) {
  // A record below a group goes with its group; deleting it again does nothing.
  for (const VLMAction& record : VLMAction::fetch(transaction, VLMAction::request())) {
    transaction.delete_object(record.object());
  }
}
