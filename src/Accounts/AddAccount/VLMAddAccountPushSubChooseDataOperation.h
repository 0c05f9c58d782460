// Stores the welcome sheet's answer on the new account (push and newsletter states) and on its
// shadow, and sends the "add_account push:… nl:…" event. Result: true.
#pragma once

#include "Accounts/SignIn/VLMAccountPushNewsletterChoose.h"
#include "Core/Operations/VLMDataOperation.h"
#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>

class VLMAddAccountPushSubChooseDataOperation : public VLMDataOperation<bool> {
 public:
  std::shared_ptr<VLMAccountShadow> account_shadow;
  // Taken from the step before when absent.
  std::optional<VLMAccountPushNewsletterChoose> psc;

  bool transaction_body(nova::data::Transaction& transaction) override;
};
