// The Gmail label calls of the authorised user "me". A label id goes into the path
// percent-encoded, so no id can change which call is made.
#pragma once

#include "Platform/Google/GoogleTypes.h"
#include "Store/Folders/VLMGmailLabel.h"

#include <string>

namespace vlm_gmail_labels {

// users.labels.list.
nova::google::Query list_query();
// users.labels.get of one label (it carries the counters).
nova::google::Query get_query(const std::string& label_id);
// users.labels.create with the label as the body.
nova::google::Query create_query(const VLMGmailLabel& label);
// users.labels.patch with the label as the body: only the fields it holds change.
nova::google::Query patch_query(const std::string& label_id, const VLMGmailLabel& label);
// users.labels.delete.
nova::google::Query delete_query(const std::string& label_id);

}  // namespace vlm_gmail_labels
