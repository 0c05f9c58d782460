// The Gmail settings calls on the send-as addresses of the authorised user "me". An address
// goes into the path percent-encoded, so no address can change which call is made.
#pragma once

#include "Accounts/Aliases/VLMGmailSendAs.h"
#include "Platform/Google/GoogleTypes.h"

#include <string>

namespace vlm_send_as {

// users.settings.sendAs.list.
nova::google::Query list_query();
// users.settings.sendAs.get of one address.
nova::google::Query get_query(const std::string& send_as_email);
// users.settings.sendAs.patch of `send_as_email` with the whole resource as the body.
nova::google::Query patch_query(const std::string& send_as_email, const VLMGmailSendAs& send_as);

}  // namespace vlm_send_as
