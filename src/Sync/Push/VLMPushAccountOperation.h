// The per-account push step: registers (p_add) or removes (p_remove) the account's Gmail push
// for a folder. Push through a remote-notification service does not exist on this desktop, so
// the step finishes at once with neither result nor error; callers rely only on its finishing.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <string>

class VLMPushAccountOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  std::string folder_id = "INBOX";

  void execute() override { finish(VLMValue(), std::nullopt); }
};
