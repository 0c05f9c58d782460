/*
 * Supplies the list query, which needs no input from the operation.
 */
#include "Accounts/Aliases/VLMAliasListGmailOperation.h"

#include "Accounts/Aliases/VLMSendAsQueries.h"

nova::google::ServiceQuery VLMAliasListGmailOperation::build_query() { return vlm_send_as::list_query(); }
