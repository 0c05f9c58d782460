// The real accounts to work on: shadows of the enabled Gmail accounts that are not aliases, by
// `order`.
#pragma once

#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <vector>

using VLMAccountShadowList = std::vector<std::shared_ptr<VLMAccountShadow>>;

class VLMGmailAccountsShadowDataOperation : public VLMDataOperation<VLMAccountShadowList> {
 public:
  VLMAccountShadowList transaction_body(nova::data::Transaction& transaction) override;
};
