/*
 * Looks the mail up in the built-in icon table and finishes with a record, or with an empty value
 * that the closing step passes over.
 */
#include "Contacts/Avatars/Sources/VLMIconStorageCustomIconOperation.h"

#include "Core/Errors/VLMErrorEnums.h"

void VLMIconStorageCustomIconOperation::execute() {
  if (!mail) throw VLMError(operation_error::invalid_input);
  // A table set on the operation replaces the shared one, which then isn't built by this call.
  std::shared_ptr<const VLMCustomIcons> table = custom_icons ? custom_icons : VLMCustomIcons::shared();
  std::optional<VLMStorageIconDomain> found = table->domain_icon_for_mail(*mail);
  if (!found) {
    finish(VLMValue(), std::nullopt);
    return;
  }
  finish(VLMStorageIconDomainPtr(std::make_shared<VLMStorageIconDomain>(std::move(*found))), std::nullopt);
}
