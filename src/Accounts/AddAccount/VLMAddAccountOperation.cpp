/*
 * Builds the four steps of adding an account and runs them as one chain. The sign-in's service
 * travels to the information step through a shared holder, which one block fills and the other
 * reads.
 */
#include "Accounts/AddAccount/VLMAddAccountOperation.h"

#include "Accounts/AddAccount/VLMAddAccountCompleteOperation.h"
#include "Accounts/AddAccount/VLMAddAccountDataOperation.h"
#include "Accounts/AddAccount/VLMFetchAccountInfoOperation.h"
#include "Accounts/AddAccount/VLMStartAddAccountMacOperation.h"

void VLMAddAccountOperation::execute() {
  // Step 1's service, handed to step 2 (the chain runs them one after the other).
  auto holder = std::make_shared<std::shared_ptr<nova::google::SessionFetcherService>>();

  auto sign_in = std::make_shared<VLMStartAddAccountMacOperation>();
  sign_in->mail = mail;
  // Without a service in the result the holder gets null, which the information step refuses with
  // missing_service.
  sign_in->set_complete_block([holder](VLMBaseOperation& op) {
    *holder = op.result().as<std::shared_ptr<nova::google::SessionFetcherService>>().value_or(nullptr);
  });
  auto info = std::make_shared<VLMFetchAccountInfoOperation>();
  // The holder is read inside the block because it is still empty while the chain is being built.
  info->set_input_block([holder](VLMBaseOperation& op) { static_cast<VLMFetchAccountInfoOperation&>(op).service = *holder; });
  auto complete = std::make_shared<VLMAddAccountCompleteOperation>();
  complete->add_account_controller = add_account_controller;
  complete->xaccount_protocol = xaccount_protocol;

  run_children({sign_in, info, std::make_shared<VLMAddAccountDataOperation>(), complete}, chain_mode::op_none);
}
