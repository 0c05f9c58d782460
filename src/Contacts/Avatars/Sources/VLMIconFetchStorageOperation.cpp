/*
 * Closes the icon-service chain by copying the domain and image of the first record met among the
 * earlier steps into the outcome.
 */
#include "Contacts/Avatars/Sources/VLMIconFetchStorageOperation.h"

#include "Contacts/Avatars/Sources/VLMStorageIconDomain.h"
#include "Contacts/Avatars/VLMIconFetch.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconFetchStorageOperation::execute() {
  for (const VLMOperationPtr& previous : previous_operations()) {
    if (auto record = previous->result().as<VLMStorageIconDomainPtr>(); record && *record) {
      // A record whose image is null still ends the scan, so its domain is reported without a
      // picture.
      domain = (*record)->domain;
      image = (*record)->image;
      break;
    }
  }
  if (!mail) throw VLMError(operation_error::invalid_input);
  auto outcome = std::make_shared<VLMIconFetch>();
  outcome->mail = *mail;
  outcome->icon_type = icon_module_type::icon_storage;
  outcome->domain = domain;
  outcome->image = image;
  outcome->valid = true;
  finish(VLMIconFetchPtr(outcome), std::nullopt);
}
