// What the Gmail methods read from a request: the user's mailbox, list filters, paging and
// the message format.
#pragma once

#include "core/Paging.h"
#include "core/Router.h"
#include "gmail/GmailJson.h"
#include "gmail/Mailbox.h"

#include <optional>
#include <string>

namespace nova::google_fake {

// The mailbox of the path's {userId}: "me" or the token owner's own address; another user is a 403.
Mailbox& mailbox_of(CallContext& context);

// q, labelIds (repeated) and includeSpamTrash.
ListFilter list_filter(const ApiRequest& request);

// format and metadataHeaders.
FormatRequest format_request(const ApiRequest& request);

bool bool_param(const ApiRequest& request, const char* name, bool fallback);

// Gmail base path of a method, "/gmail/v1/users/{userId}" + `rest`.
std::string gmail_path(const std::string& rest);

}  // namespace nova::google_fake
