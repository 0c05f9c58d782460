/*
 * Gives the URL operation its address, the configured userinfo endpoint plus a fixed path, and has
 * the body decoded as JSON.
 */
#include "Accounts/Google/VLMFetchUserInfoGmailOperation.h"

#include "Platform/Google/GoogleEndpoints.h"

std::optional<std::string> VLMFetchUserInfoGmailOperation::request_url() {
  return nova::google::GoogleEndpoints::shared().userinfo + "/oauth2/v1/userinfo";
}

VLMValue VLMFetchUserInfoGmailOperation::decode_data(const std::string& data) { return decode_json(data); }
