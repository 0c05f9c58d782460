/*
 * Supplies the feed's address and reads the body as JSON, leaving the rest of the request to the
 * base class.
 */
#include "Contacts/Google/VLMContactGmailSingleAccountImportConnOperation.h"

#include "Platform/Google/GoogleEndpoints.h"

std::optional<std::string> VLMContactGmailSingleAccountImportConnOperation::request_url() {
  return nova::google::GoogleEndpoints::shared().contacts + feed_path + "?" + feed_query;
}

VLMValue VLMContactGmailSingleAccountImportConnOperation::decode_data(const std::string& data) {
  return decode_json(data);
}
