#include "Accounts/Startup/VLMAccountCheckSelectionDataOperation.h"

#include "Accounts/Startup/VLMAccountSets.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Platform/System/UserDefaults.h"

VLMAccountCheckSelectionDataOperation::VLMAccountCheckSelectionDataOperation() { vlm_make_independent_step(*this); }

std::shared_ptr<VLMAccountShadow> VLMAccountCheckSelectionDataOperation::transaction_body(nova::data::Transaction& t) {
  if (!last_email_key) throw VLMError(operation_error::invalid_input);
  const std::vector<VLMAccount> selectable = VLMAccount::fetch(t, vlm_selectable_accounts().request(VLMAccount::entity()));

  nova::UserDefaults& store = defaults ? *defaults : nova::UserDefaults::standard();
  if (const auto last_email = store.string_for_key(*last_email_key)) {
    for (const VLMAccount& account : selectable) {
      if (account.mail() == *last_email) return VLMAccountShadow::make(account);
    }
  }
  VLMAccount unified = VLMAccountQueryUtility::fetch_all_account(t);
  if (unified && unified.accountState() == static_cast<int>(account_state::enabled)) return VLMAccountShadow::make(unified);
  if (!selectable.empty()) return VLMAccountShadow::make(selectable.front());
  return nullptr;
}
