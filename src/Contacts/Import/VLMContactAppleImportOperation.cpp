/*
 * Runs the access step ahead of the address book import.
 */
#include "Contacts/Import/VLMContactAppleImportOperation.h"

#include "Contacts/Import/VLMContactAppleDataOperation.h"
#include "Contacts/Import/VLMContactAuthorizeAppleOperation.h"

void VLMContactAppleImportOperation::execute() {
  auto access = std::make_shared<VLMContactAuthorizeAppleOperation>();
  // Both steps get the same defaults, so that they look at the same address book setting.
  access->defaults = defaults;
  auto import = std::make_shared<VLMContactAppleDataOperation>();
  import->defaults = defaults;
  run_children({access, import}, chain_mode::last);
}
