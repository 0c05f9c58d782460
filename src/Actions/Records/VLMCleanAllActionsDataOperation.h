// Deletes every stored action record.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

class VLMCleanAllActionsDataOperation : public VLMDataOperation<void> {
 public:
  void transaction_body(nova::data::Transaction& transaction) override;
};
