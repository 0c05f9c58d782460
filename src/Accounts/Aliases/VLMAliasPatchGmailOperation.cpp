/*
 * Picks the resource to write and builds its patch query.
 */
#include "Accounts/Aliases/VLMAliasPatchGmailOperation.h"

#include "Accounts/Aliases/VLMSendAsQueries.h"
#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMAliasPatchGmailOperation::build_query() {
  std::optional<VLMGmailSendAs> resource = send_as;
  if (!resource) {
    if (VLMOperationPtr previous = previous_operation()) resource = previous->result().as<VLMGmailSendAs>();
  }
  if (!resource) throw VLMError(data_error::missing_sendas);
  // The address is the one required field, since it selects the entry to patch; the others may be
  // absent.
  if (!resource->sendAsEmail) throw VLMError(data_error::missing_email);
  return vlm_send_as::patch_query(*resource->sendAsEmail, *resource);
}
