#include "Platform/Google/GoogleAuthorization.h"

#include "Platform/Google/Base64Url.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

namespace nova::google {

using nlohmann::json;

namespace {

constexpr int archive_version = 1;

json pairs_json(const net::HeaderList& pairs) {
  json out = json::array();
  for (const auto& [name, value] : pairs) out.push_back(json::array({name, value}));
  return out;
}

net::HeaderList pairs_from(const json& value) {
  net::HeaderList pairs;
  if (!value.is_array()) return pairs;
  for (const auto& pair : value) {
    if (pair.is_array() && pair.size() == 2 && pair[0].is_string() && pair[1].is_string()) {
      pairs.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
    }
  }
  return pairs;
}

std::string text_of(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || it->is_null()) return {};
  if (!it->is_string()) throw AuthorizationArchiveError(std::string("the authorization archive's \"") + name + "\" is not text");
  return it->get<std::string>();
}

const json& object_of(const json& object, const char* name) {
  const auto it = object.find(name);
  if (it == object.end() || !it->is_object()) {
    throw AuthorizationArchiveError(std::string("the authorization archive has no \"") + name + "\"");
  }
  return *it;
}

json tokens_json(const TokenResponse& tokens) {
  json out = {{"access_token", tokens.access_token}, {"token_type", tokens.token_type},
              {"refresh_token", tokens.refresh_token}, {"id_token", tokens.id_token},
              {"scope", tokens.scope}, {"access_token_expiration", nullptr}};
  if (tokens.access_token_expiration) {
    out["access_token_expiration"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                                         tokens.access_token_expiration->time_since_epoch())
                                         .count();
  }
  return out;
}

// A stored expiry (milliseconds since 1970), kept between 1970 and one token lifetime from now
// before it becomes a time: a damaged number can neither overflow the clock's ticks into the
// past nor keep a token alive for ever.
std::chrono::system_clock::time_point stored_expiration(const json& value) {
  using std::chrono::milliseconds;
  const auto latest_time = std::chrono::system_clock::now() + max_token_lifetime;
  const int64_t latest = std::chrono::duration_cast<milliseconds>(latest_time.time_since_epoch()).count();
  int64_t stored = 0;
  if (value.is_number_unsigned()) {
    const uint64_t raw = value.get<uint64_t>();
    stored = raw > static_cast<uint64_t>(latest) ? latest : static_cast<int64_t>(raw);
  } else {
    stored = std::clamp<int64_t>(value.get<int64_t>(), 0, latest);
  }
  return std::chrono::system_clock::time_point(milliseconds(stored));
}

TokenResponse tokens_from(const json& object) {
  TokenResponse tokens;
  tokens.access_token = text_of(object, "access_token");
  tokens.token_type = text_of(object, "token_type");
  tokens.refresh_token = text_of(object, "refresh_token");
  tokens.id_token = text_of(object, "id_token");
  tokens.scope = text_of(object, "scope");
  const auto expiration = object.find("access_token_expiration");
  if (expiration != object.end() && expiration->is_number_integer()) {
    tokens.access_token_expiration = stored_expiration(*expiration);
  }
  return tokens;
}

json authorization_json(const AuthorizationResponse& authorization) {
  return {{"client_id", authorization.client_id},
          {"scopes", authorization.scopes},
          {"redirect_url", authorization.redirect_url},
          {"response_type", authorization.response_type},
          {"request_additional_parameters", pairs_json(authorization.request_additional_parameters)},
          {"parameters", pairs_json(authorization.parameters)}};
}

AuthorizationResponse authorization_from(const json& object) {
  AuthorizationResponse authorization;
  authorization.client_id = text_of(object, "client_id");
  if (const auto scopes = object.find("scopes"); scopes != object.end() && scopes->is_array()) {
    for (const auto& scope : *scopes) {
      if (scope.is_string()) authorization.scopes.push_back(scope.get<std::string>());
    }
  }
  authorization.redirect_url = text_of(object, "redirect_url");
  authorization.response_type = text_of(object, "response_type");
  if (const auto it = object.find("request_additional_parameters"); it != object.end()) {
    authorization.request_additional_parameters = pairs_from(*it);
  }
  if (const auto it = object.find("parameters"); it != object.end()) authorization.parameters = pairs_from(*it);
  return authorization;
}

}  // namespace

GoogleAuthorization::GoogleAuthorization(AuthState state, AuthorizationIdentity identity, RefreshClient client)
    : authorization_(std::move(state.authorization_response)),
      identity_(std::move(identity)),
      client_(std::move(client)) {
  AuthState tokens;
  tokens.last_token_response = std::move(state.last_token_response);
  grant_ = TokenGrant::join(tokens);
}

std::shared_ptr<GoogleAuthorization> GoogleAuthorization::from_auth_state(AuthState state, RefreshClient client) {
  AuthorizationIdentity identity = identity_from_id_token(state.last_token_response.id_token);
  identity.service_provider = "Google";
  return std::make_shared<GoogleAuthorization>(std::move(state), std::move(identity), std::move(client));
}

AuthState GoogleAuthorization::auth_state() const {
  AuthState state;
  state.authorization_response = authorization_;
  state.last_token_response = grant_->tokens();
  return state;
}

std::string GoogleAuthorization::archive() const {
  const AuthState state = auth_state();
  json out = {{"class", archive_class},
              {"version", archive_version},
              {"service_provider", identity_.service_provider},
              {"user_id", identity_.user_id},
              {"user_email", identity_.user_email},
              {"user_email_verified", identity_.user_email_verified},
              {"auth_state",
               {{"authorization_response", authorization_json(state.authorization_response)},
                {"last_token_response", tokens_json(state.last_token_response)}}}};
  return out.dump();
}

std::shared_ptr<GoogleAuthorization> GoogleAuthorization::unarchive(std::string_view archive, RefreshClient client) {
  if (archive.empty()) return nullptr;
  const json root = json::parse(archive, nullptr, false);
  if (root.is_discarded()) throw AuthorizationArchiveError("the authorization archive is damaged");
  if (root.is_null()) return nullptr;
  if (!root.is_object()) throw AuthorizationArchiveError("the authorization archive holds no object");
  const std::string kind = text_of(root, "class");
  if (kind != archive_class) {
    throw AuthorizationArchiveError("the archive holds a \"" + kind + "\", not an authorization");
  }
  const auto version = root.find("version");
  if (version == root.end() || !version->is_number_integer() || version->get<int>() > archive_version) {
    throw AuthorizationArchiveError("the authorization archive has an unknown version");
  }
  AuthorizationIdentity identity;
  identity.service_provider = text_of(root, "service_provider");
  identity.user_id = text_of(root, "user_id");
  identity.user_email = text_of(root, "user_email");
  identity.user_email_verified = text_of(root, "user_email_verified");
  const json& state_json = object_of(root, "auth_state");
  AuthState state;
  state.authorization_response = authorization_from(object_of(state_json, "authorization_response"));
  state.last_token_response = tokens_from(object_of(state_json, "last_token_response"));
  return std::make_shared<GoogleAuthorization>(std::move(state), std::move(identity), std::move(client));
}

void GoogleAuthorization::access_token(TokenHandler handler) {
  grant_->access_token(client_, authorization_.client_id,
                       [handler = std::move(handler)](std::optional<std::string> token, std::optional<OAuthError> error) {
                         if (token) {
                           handler(std::move(token), std::nullopt);
                         } else {
                           handler(std::nullopt, authorization_error(error.value_or(OAuthError{})));
                         }
                       });
}

void GoogleAuthorization::token_rejected(const std::string& token) { grant_->token_rejected(token); }

AuthorizationIdentity identity_from_id_token(const std::string& id_token) {
  AuthorizationIdentity identity;
  const size_t first = id_token.find('.');
  const size_t second = first == std::string::npos ? std::string::npos : id_token.find('.', first + 1);
  if (second == std::string::npos) return identity;
  const auto payload = base64url_decode(std::string_view(id_token).substr(first + 1, second - first - 1));
  if (!payload) return identity;
  const json claims = json::parse(*payload, nullptr, false);
  if (!claims.is_object()) return identity;
  if (const auto sub = claims.find("sub"); sub != claims.end() && sub->is_string()) identity.user_id = *sub;
  if (const auto email = claims.find("email"); email != claims.end() && email->is_string()) identity.user_email = *email;
  if (const auto verified = claims.find("email_verified"); verified != claims.end()) {
    const bool yes = (verified->is_boolean() && verified->get<bool>()) ||
                     (verified->is_string() && verified->get<std::string>() == "true");
    identity.user_email_verified = yes ? "1" : "0";
  }
  return identity;
}

GoogleError authorization_error(const OAuthError& error) {
  if (error.transport) return GoogleError::from_transport(*error.transport);
  GoogleError out;
  out.http_status = error.http_status;
  if (error.http_status != 0) out.code = static_cast<int>(error.http_status);
  out.status = error.error;
  out.message = error.text();
  return out;
}

}  // namespace nova::google
