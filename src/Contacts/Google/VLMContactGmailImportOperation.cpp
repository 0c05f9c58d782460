/*
 * Runs the accounts query before the feed imports, because the second step takes its account list
 * from the first one's result.
 */
#include "Contacts/Google/VLMContactGmailImportOperation.h"

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Contacts/Google/VLMContactGmailMultipleAccountsImportOperation.h"

void VLMContactGmailImportOperation::execute() {
  run_children({std::make_shared<VLMGmailAccountsShadowDataOperation>(),
                std::make_shared<VLMContactGmailMultipleAccountsImportOperation>()},
               chain_mode::last);
}
