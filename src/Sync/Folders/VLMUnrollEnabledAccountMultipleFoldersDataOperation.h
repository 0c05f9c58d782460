// Snapshots of the enabled accounts (not the unified account, not aliases, enabled), in
// ascending `order`: the accounts the multi-account folder listing goes through.
#pragma once

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Core/Operations/VLMDataOperation.h"

class VLMUnrollEnabledAccountMultipleFoldersDataOperation : public VLMDataOperation<VLMAccountShadowList> {
 public:
  VLMAccountShadowList transaction_body(nova::data::Transaction& transaction) override;
};
