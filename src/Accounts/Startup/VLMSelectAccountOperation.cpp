/*
 * Hands an account over to the main queue, checks there that it still exists, and has the manager
 * select it.
 */
#include "Accounts/Startup/VLMSelectAccountOperation.h"

#include "Core/Logging/VLMLog.h"
#include "Core/Operations/VLMIndependentStep.h"
#include "Platform/Data/ReadContext.h"
#include "Platform/Dispatch/DispatchQueue.h"

VLMSelectAccountOperation::VLMSelectAccountOperation() { vlm_make_independent_step(*this); }

void VLMSelectAccountOperation::execute() {
  VLMAccountManager* manager = VLMAccountManager::from(xaccount_protocol.get());
  // Having nothing to select is a normal end, not an error.
  if (!account_shadow || !manager) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  auto self = shared_operation();
  // The block holds the operation and the protocol object that the raw manager pointer was
  // obtained from until it has run.
  nova::DispatchQueue::main()->async([self, manager_ref = xaccount_protocol, manager, shadow = account_shadow] {
    // A std::exception from the read or the selection is logged here, so that the finish below is
    // still reached.
    try {
      if (auto stack = VLMAccountManager::stack()) {
        const bool exists = nova::data::ReadContext(stack).read(
            [&](nova::data::Transaction& t) { return static_cast<bool>(shadow->account.in(t)); });
        if (exists) manager->select_account(shadow->account, false);
      }
    } catch (const std::exception& error) {
      ::log_error(std::string("select_account ") + error.what());
    }
    self->finish(VLMValue(), std::nullopt);
  });
}
