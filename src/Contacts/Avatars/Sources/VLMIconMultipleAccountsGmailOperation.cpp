/*
 * Builds a chain with one photo step per account and a closing step that collects the result.
 * Account order matters, since an account that yields a photo interrupts the chain.
 */
#include "Contacts/Avatars/Sources/VLMIconMultipleAccountsGmailOperation.h"

#include "Contacts/Avatars/Sources/VLMIconFetchGmailOperation.h"
#include "Contacts/Avatars/Sources/VLMIconSingleAccountGmailOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMIconMultipleAccountsGmailOperation::execute() {
  if (VLMOperationPtr previous = previous_operation()) {
    // Accounts set beforehand are kept when the previous step holds no list.
    if (auto found = previous->result().as<VLMAccountShadowList>()) accounts = std::move(found);
  }
  if (!mail_icon || !accounts) throw VLMError(operation_error::invalid_input);

  VLMOperationList chain;
  for (const std::shared_ptr<VLMAccountShadow>& account : *accounts) {
    auto step = std::make_shared<VLMIconSingleAccountGmailOperation>();
    step->mail = mail_icon->mail;
    step->account_shadow = account;
    vlm_make_independent_step(*step);
    step->interrupt_chain_on_result = true;
    chain.push_back(std::move(step));
  }
  auto outcome = std::make_shared<VLMIconFetchGmailOperation>();
  outcome->mail = mail_icon->mail;
  // Lets the closing step run after an interruption, when the photo has already been found. With
  // an empty account list it is the whole chain and reports no image.
  outcome->ensure_execution = true;
  chain.push_back(std::move(outcome));
  run_children(chain, chain_mode::last);
}
