// Records a Gmail watch answer on an account (`watch` 1): the watch's expiry from the answer of
// the operation before, when it produced one, and the push state p_done; or a removal (any
// other `watch`): no expiry and p_none. Finishes with true; without the account (no shadow, or
// deleted meanwhile) fails with data_error.missing_account. No flow of the application starts it.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>

class VLMPushCompleteDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  int watch = 1;

  bool transaction_body(nova::data::Transaction& transaction) override;
};
