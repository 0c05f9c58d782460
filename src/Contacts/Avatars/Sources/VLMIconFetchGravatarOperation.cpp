/*
 * Closes the Gravatar chain by wrapping the previous step's image in an outcome, which is valid
 * even without a picture.
 */
#include "Contacts/Avatars/Sources/VLMIconFetchGravatarOperation.h"

#include "Contacts/Avatars/VLMIconFetch.h"
#include "Core/Errors/VLMErrorEnums.h"

void VLMIconFetchGravatarOperation::execute() {
  if (VLMOperationPtr previous = previous_operation()) {
    // A result that holds no image becomes null here, replacing an image set beforehand.
    image = previous->result().as<std::shared_ptr<const VLMImage>>().value_or(nullptr);
  }
  if (!mail) throw VLMError(operation_error::invalid_input);
  auto outcome = std::make_shared<VLMIconFetch>();
  outcome->mail = *mail;
  outcome->icon_type = icon_module_type::icon_gravatar;
  outcome->image = image;
  outcome->valid = true;
  finish(VLMIconFetchPtr(outcome), std::nullopt);
}
