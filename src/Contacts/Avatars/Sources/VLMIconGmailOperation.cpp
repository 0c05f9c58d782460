/*
 * Chains the account lookup and the photo search, whose result becomes this source's own.
 */
#include "Contacts/Avatars/Sources/VLMIconGmailOperation.h"

#include "Accounts/Unified/VLMGmailAccountsShadowDataOperation.h"
#include "Contacts/Avatars/Sources/VLMIconMultipleAccountsGmailOperation.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMIconGmailOperation::execute() {
  auto accounts = std::make_shared<VLMGmailAccountsShadowDataOperation>();
  auto search = std::make_shared<VLMIconMultipleAccountsGmailOperation>();
  // A null mail_icon isn't checked here; the search rejects it with invalid_input.
  search->mail_icon = mail_icon;
  vlm_make_independent_step(*search);
  run_children({accounts, search}, chain_mode::last);
}
