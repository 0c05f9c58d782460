// The removal of stored action records (the actions window's clean-up commands), each in one
// transaction.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

// Deletes every action record.
class VLMCleanAllActionsDataOperation : public VLMDataOperation<void> {
 public:
  void transaction_body(nova::data::Transaction& transaction) override;
};

// Deletes `action` with the records below it; fails with action_error.missing_action when it is
// unset or no longer stored.
class VLMDeleteActionsDataOperation : public VLMDataOperation<void> {
 public:
  VLMShadowRef<VLMAction> action;

  void transaction_body(nova::data::Transaction& transaction) override;
};
