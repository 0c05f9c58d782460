/*
 * Builds the query for a single send-as address, and refuses to build one without it.
 */
#include "Accounts/Aliases/VLMAliasGetGmailOperation.h"

#include "Accounts/Aliases/VLMSendAsQueries.h"
#include "Core/Errors/VLMErrorEnums.h"

nova::google::ServiceQuery VLMAliasGetGmailOperation::build_query() {
  if (!send_as_mail) throw VLMError(data_error::missing_email);
  return vlm_send_as::get_query(*send_as_mail);
}
