// Keeps a device token of the remote-notification service as a VLMApnToken record of its
// environment: the newest record with the same token and environment when there is one, else a
// new one dated now. Without an environment: generic_error.missing_environment; without a token:
// generic_error.missing_apn_token. No flow of the application starts it (the token lives in
// VLMConfig only).
#pragma once

#include "Core/Config/VLMEnvironment.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Shadows/VLMShadowRef.h"

#include <optional>
#include <string>

class VLMApnTokenDataOperation : public VLMDataOperation<VLMShadowRef<VLMApnToken>> {
 public:
  std::optional<std::string> token_string;
  std::optional<VLMEnvironment> evnironment;

  VLMShadowRef<VLMApnToken> transaction_body(nova::data::Transaction& transaction) override;
};
