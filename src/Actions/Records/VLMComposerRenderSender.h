// The sending account of a message being written: a snapshot of the account (or alias), which
// keeps the account's store identity. Two senders are equal when their accounts' zguids are.
#pragma once

#include "Store/Shadows/VLMAccountShadow.h"

#include <memory>
#include <optional>
#include <string>

class VLMComposerRenderSender {
 public:
  VLMComposerRenderSender() = default;
  explicit VLMComposerRenderSender(std::shared_ptr<VLMAccountShadow> account_shadow)
      : account_shadow(std::move(account_shadow)) {}
  // Inside the account's transaction: a sender with a new snapshot of the account.
  static VLMComposerRenderSender with_account(const VLMAccount& account);

  std::shared_ptr<VLMAccountShadow> account_shadow;

  // A sender with a new snapshot of the same account, read in `transaction`; nothing when the
  // account no longer exists.
  std::optional<VLMComposerRenderSender> mutable_copy(nova::data::Transaction& transaction) const;
  // For logs: "VLMComposerRenderSender <mail>".
  std::string description() const;

  friend bool operator==(const VLMComposerRenderSender& a, const VLMComposerRenderSender& b) {
    const std::string none;
    return (a.account_shadow ? a.account_shadow->zguid : none) == (b.account_shadow ? b.account_shadow->zguid : none);
  }
};
