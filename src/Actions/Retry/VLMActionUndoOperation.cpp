/*
 * Checks that a command may be undone or redone, then has the inverse record made and returns its
 * shadow.
 */
#include "Actions/Retry/VLMActionUndoOperation.h"

#include "Core/Errors/VLMErrorEnums.h"
#include "Store/Actions/VLMActionUtility.h"

std::vector<std::shared_ptr<VLMActionShadow>> VLMActionUndoOperation::transaction_body(
    nova::data::Transaction& transaction) {
  const VLMAction record = action.in(transaction);
  if (!record) return {};
  // Both checks come before inverse_action, so a refused command leaves no new records behind.
  if (undo && record.action_is_undoable() == 0) throw VLMError(action_error::action_is_not_undoable);
  if (!undo && record.action_is_redoable() == 0) throw VLMError(action_error::action_is_not_redoable);
  const VLMAction inverse = VLMActionUtility::inverse_action(record, VLMAction(), undo, transaction);
  return {VLMActionShadow::make(inverse)};
}
