/*
 * Chains the stored links of a mail with the fetch of the one link that belongs to the account.
 * The links must come first, as the fetch reads them from the previous step's result.
 */
#include "Contacts/Avatars/Sources/VLMIconSingleAccountGmailOperation.h"

#include "Contacts/Avatars/Sources/VLMGmailIconConnOperation.h"
#include "Contacts/Records/VLMPhotoLinkDataOperation.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Core/Operations/VLMIndependentStep.h"

void VLMIconSingleAccountGmailOperation::execute() {
  if (!mail || !account_shadow) throw VLMError(operation_error::invalid_input);
  auto links = std::make_shared<VLMPhotoLinkDataOperation>();
  links->mail = mail;
  vlm_make_independent_step(*links);
  auto photo = std::make_shared<VLMGmailIconConnOperation>();
  photo->account_shadow = account_shadow;
  vlm_make_independent_step(*photo);
  run_children({links, photo}, chain_mode::last);
}
