/*
 * Runs two steps in a fixed order: the second takes its accounts from the first one's result.
 */
#include "Accounts/Aliases/VLMAllAliasesListOperation.h"

#include "Accounts/Aliases/VLMMultipleAliasListOperation.h"
#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"

void VLMAllAliasesListOperation::execute() {
  run_children({std::make_shared<VLMGmailAccountsShadowDataOperation>(), std::make_shared<VLMMultipleAliasListOperation>()},
               chain_mode::op_last);
}
