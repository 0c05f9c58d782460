/*
 * Makes one alias refresh for each account shadow and chains them in list order. The list set on
 * the operation goes before the previous operation's result.
 */
#include "Accounts/Aliases/VLMMultipleAliasListOperation.h"

#include "Accounts/Aliases/VLMAliasListOperation.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMMultipleAliasListOperation::execute() {
  std::optional<VLMAccountShadowList> shadows = account_multiple_shadow;
  if (!shadows) {
    if (VLMOperationPtr previous = previous_operation()) shadows = previous->result().as<VLMAccountShadowList>();
  }
  // Just an absent list fails; an empty one passes and yields no refreshes.
  if (!shadows) throw VLMError(data_error::missing_account);

  VLMOperationList refreshes;
  for (const auto& shadow : *shadows) {
    auto refresh = std::make_shared<VLMAliasListOperation>();
    refresh->account_shadow = shadow;
    refreshes.push_back(std::move(refresh));
  }
  run_children(refreshes, chain_mode::op_none);
}
