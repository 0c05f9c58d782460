/*
 * Makes senders from account snapshots; a copy looks the account up again through the snapshot's
 * reference, so it shows the account's present values.
 */
#include "Actions/Records/VLMComposerRenderSender.h"

VLMComposerRenderSender VLMComposerRenderSender::with_account(const VLMAccount& account) {
  return VLMComposerRenderSender(VLMAccountShadow::make(account));
}

std::optional<VLMComposerRenderSender> VLMComposerRenderSender::mutable_copy(nova::data::Transaction& transaction) const {
  if (!account_shadow) return std::nullopt;
  // Must be read in the caller's transaction, as the new snapshot is made from this handle.
  const VLMAccount account = account_shadow->account.in(transaction);
  if (!account) return std::nullopt;
  return with_account(account);
}

std::string VLMComposerRenderSender::description() const {
  return "VLMComposerRenderSender <" + (account_shadow ? account_shadow->mail : std::string()) + ">";
}
