// Shows the unified account (enables it) only while two or more enabled Gmail accounts exist.
#pragma once

#include "Core/Operations/VLMDataOperation.h"

class VLMAllAccountManagerVisiblityOperation : public VLMDataOperation<void> {
 public:
  VLMAllAccountManagerVisiblityOperation();
  void transaction_body(nova::data::Transaction& transaction) override;
};
