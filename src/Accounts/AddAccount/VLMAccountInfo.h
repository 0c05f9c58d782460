// What a sign-in learns of the new account: its Gmail profile, its user information, its
// picture and its authorization.
#pragma once

#include "Platform/Data/Value.h"
#include "Platform/Google/GoogleAuthorization.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <string>

struct VLMAccountInfo {
  std::optional<nlohmann::json> profile;    // an object
  std::optional<nlohmann::json> user_info;  // an object
  std::optional<nova::data::Bytes> picture_data;
  std::shared_ptr<nova::google::GoogleAuthorization> auth;

  // The first non-empty of: the authorization's user e-mail, the profile's "emailAddress", the
  // user information's "email".
  std::optional<std::string> account_mail() const;
  // The authorization's user identifier when not empty, else the user information's "id".
  std::optional<std::string> user_id() const;
};

inline std::string vlm_text(const VLMAccountInfo&) { return "VLMAccountInfo"; }
