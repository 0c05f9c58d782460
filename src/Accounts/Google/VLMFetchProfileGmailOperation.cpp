/*
 * Gives the URL operation its address, the configured Gmail endpoint plus a fixed path, and has
 * the body decoded as JSON.
 */
#include "Accounts/Google/VLMFetchProfileGmailOperation.h"

#include "Platform/Google/GoogleEndpoints.h"

std::optional<std::string> VLMFetchProfileGmailOperation::request_url() {
  return nova::google::GoogleEndpoints::shared().gmail + "/gmail/v1/users/me/profile";
}

VLMValue VLMFetchProfileGmailOperation::decode_data(const std::string& data) { return decode_json(data); }
