/*
 * Hands its fields to an access step and an insert step and runs them in that order.
 */
#include "Contacts/Import/VLMContactAppleAddOperation.h"

#include "Contacts/Import/VLMContactAppleInsertOperation.h"
#include "Contacts/Import/VLMContactAuthorizeAppleOperation.h"

void VLMContactAppleAddOperation::execute() {
  auto access = std::make_shared<VLMContactAuthorizeAppleOperation>();
  access->defaults = defaults;
  auto insert = std::make_shared<VLMContactAppleInsertOperation>();
  // Absent values are passed on unchecked; the insert step rejects them.
  insert->contact_mail = contact_mail;
  insert->contact_name = contact_name;
  insert->defaults = defaults;
  run_children({access, insert}, chain_mode::last);
}
