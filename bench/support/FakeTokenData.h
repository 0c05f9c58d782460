// The stored authorization of an account signed in on google-fake without the sign-in window:
// tokens the fake issues for the client, archived as the add-account chain stores them.
#pragma once

#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Platform/Data/Value.h"
#include "support/GoogleClient.h"

#include <chrono>
#include <string>

namespace nova::bench {

inline nova::data::Bytes fake_token_data(nova::test::GoogleClient& client, const std::string& mail,
                                         const std::string& client_id) {
  const nlohmann::json tokens = client.control("POST", "/_fake/tokens", {{"account", mail}, {"client_id", client_id}});
  nova::google::AuthState state;
  state.authorization_response.client_id = client_id;
  state.last_token_response.access_token = tokens.at("access_token");
  state.last_token_response.refresh_token = tokens.at("refresh_token");
  state.last_token_response.token_type = "Bearer";
  state.last_token_response.access_token_expiration = std::chrono::system_clock::now() + std::chrono::hours(1);
  const auto authorization = VLMGoogleAuthorizationArchive::make(state, {"Google", "", mail, "1"});
  return VLMGoogleAuthorizationArchive::archive(*authorization);
}

}  // namespace nova::bench
