// Makes the record that undoes a command (`undo`) or repeats it (redo), with its sub-records,
// and returns a list of one shadow of it; an empty list without `action` or when the record is
// gone. A record that is not undoable (not redoable) fails with action_error
// action_is_not_undoable (action_is_not_redoable); a record that cannot be inverted fails with
// the inverse's error.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMActionShadow.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <memory>
#include <vector>

class VLMActionUndoOperation : public VLMDataOperation<std::vector<std::shared_ptr<VLMActionShadow>>> {
 public:
  VLMShadowRef<VLMAction> action;
  bool undo = true;

  std::vector<std::shared_ptr<VLMActionShadow>> transaction_body(nova::data::Transaction& transaction) override;
};
