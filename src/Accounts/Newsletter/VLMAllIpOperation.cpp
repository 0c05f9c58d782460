/*
 * Looks up an address with two child operations in a chain, the check page first and the echo
 * request as the fallback when the page gives no result.
 */
#include "Accounts/Newsletter/VLMAllIpOperation.h"

#include "Accounts/Newsletter/VLMGetDynIpOperation.h"
#include "Accounts/Newsletter/VLMGetMyIpOperation.h"
#include "Accounts/Newsletter/VLMNewsletterRequests.h"

#include <memory>

void VLMAllIpOperation::execute() {
  auto check_page = std::make_shared<VLMGetDynIpOperation>();
  check_page->interrupt_chain_on_result = true;  // an address from the check page ends the chain
  auto echo = std::make_shared<VLMGetMyIpOperation>();
  vlm_chain_flags_off({check_page, echo});
  run_children({check_page, echo}, chain_mode::op_last_good);
}
