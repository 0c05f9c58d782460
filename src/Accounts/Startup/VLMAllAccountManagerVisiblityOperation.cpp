/*
 * Counts the enabled real accounts and sets the unified account's state from that count, in one
 * transaction.
 */
#include "Accounts/Startup/VLMAllAccountManagerVisiblityOperation.h"

#include "Accounts/Startup/VLMAccountSets.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Store/Queries/VLMAccountQueryUtility.h"

VLMAllAccountManagerVisiblityOperation::VLMAllAccountManagerVisiblityOperation() { vlm_make_independent_step(*this); }

void VLMAllAccountManagerVisiblityOperation::transaction_body(nova::data::Transaction& t) {
  const std::size_t counted = t.count(vlm_counted_accounts().request(VLMAccount::entity()));
  VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
  if (!unified) return;
  // One counted account gives disabled, two give enabled.
  const auto state = counted > 1 ? account_state::enabled : account_state::disabled;
  // Written only on a difference, so a run that changes nothing leaves the record untouched.
  if (unified.accountState() != static_cast<int>(state)) unified.set_accountState(static_cast<std::int16_t>(state));
}
