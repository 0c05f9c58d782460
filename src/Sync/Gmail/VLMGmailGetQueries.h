// The Gmail REST calls that read mail, for the authorised user "me": users.messages.get,
// users.threads.get and users.messages.attachments.get. Identifiers go into the path
// percent-encoded, so no identifier can change which call is made.
#pragma once

#include "Platform/Google/ServiceQuery.h"

#include <string>
#include <vector>

namespace vlm_gmail_get {

nova::google::Query message(const std::string& id, const std::string& format);
nova::google::Query thread(const std::string& id, const std::string& format);
nova::google::Query attachment(const std::string& message_id, const std::string& attachment_id);

// One batch of messages.get (threads.get) for the ids, in order ("item-1", "item-2", …). Throws
// gmail_error.no_query when the list is empty.
nova::google::BatchQuery messages(const std::vector<std::string>& ids, const std::string& format);
nova::google::BatchQuery threads(const std::vector<std::string>& ids, const std::string& format);

}  // namespace vlm_gmail_get
