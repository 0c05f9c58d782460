/*
 * Turns a list of accounts into one child import each and joins their rows into a single list.
 */
#include "Contacts/Google/VLMContactGmailMultipleAccountsImportOperation.h"

#include "Contacts/Google/VLMContactGmailSingleAccountImportOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMContactGmailMultipleAccountsImportOperation::execute() {
  if (!account_multiple_shadow) {
    if (VLMOperationPtr previous = previous_operation()) {
      account_multiple_shadow = previous->result().as<VLMAccountShadowList>();
    }
  }
  // No list at all is a failure, while an empty list below is a normal finish.
  if (!account_multiple_shadow) throw VLMError(data_error::missing_account);
  if (account_multiple_shadow->empty()) {
    finish(VLMValueList{}, std::nullopt);
    return;
  }
  VLMOperationList imports;
  for (const auto& account : *account_multiple_shadow) {
    auto import = std::make_shared<VLMContactGmailSingleAccountImportOperation>();
    import->account_shadow = account;
    vlm_make_independent_step(*import);
    imports.push_back(std::move(import));
  }
  // Flattening matters for the result: children finishing with 2, 0 and 3 rows give one list of 5.
  run_children(imports, chain_mode::all_flat);
}
