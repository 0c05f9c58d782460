// Signs a new account's address up for the newsletter when the account waits for it. The
// public IP address and country are looked up here, only for a sign-up that is really sent.
// Finishes with neither result nor error whatever the outcome; the outcome is not recorded.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <memory>

class VLMAccountShadow;

class VLMNewsletterOperation : public VLMBaseOperation {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;

  // Fails with data_error.missing_account without a shadow. Sends nothing unless the shadow's
  // newsletter_state is waiting and the newsletter settings enable the sign-up. Otherwise runs
  // the lookups (when the shared VLMLocalInfo has no my_ip yet; their result is kept there),
  // then the sign-up request.
  void execute() override;
};
