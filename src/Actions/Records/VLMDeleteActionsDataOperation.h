// Deletes one stored action record (with the records below it). Without `action`, or when the
// record is gone, the operation fails with action_error::missing_action.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Platform/Data/Object.h"

#include <optional>

class VLMDeleteActionsDataOperation : public VLMDataOperation<void> {
 public:
  std::optional<nova::data::ObjectId> action;

  void transaction_body(nova::data::Transaction& transaction) override;
};
