/*
 * Runs the Gravatar request and the closing step as one chain, in that order, because the closing
 * step reads its image from the step before it.
 */
#include "Contacts/Avatars/Sources/VLMIconGravatarOperation.h"

#include "Contacts/Avatars/Sources/VLMIconFetchGravatarOperation.h"
#include "Contacts/Avatars/Sources/VLMIconGravatarConnOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMIconGravatarOperation::execute() {
  if (!mail) throw VLMError(operation_error::invalid_input);
  auto request = std::make_shared<VLMIconGravatarConnOperation>();
  request->mail = mail;
  vlm_make_independent_step(*request);
  auto outcome = std::make_shared<VLMIconFetchGravatarOperation>();
  outcome->mail = mail;
  // Both steps get their own copy of the mail, since the request's result carries only the image.
  vlm_make_independent_step(*outcome);
  run_children({request, outcome}, chain_mode::last);
}
