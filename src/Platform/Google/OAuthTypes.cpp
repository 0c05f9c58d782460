#include "Platform/Google/OAuthTypes.h"

#include "Platform/Net/UrlEncoding.h"

namespace nova::google {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) {
    if (word.empty()) continue;
    if (!text.empty()) text += ' ';
    text += word;
  }
  return text;
}

}  // namespace

net::HttpRequest TokenRequest::http_request() const {
  net::HeaderList form{{"grant_type", grant_type}};
  if (!code.empty() || grant_type == "authorization_code") form.emplace_back("code", code);
  if (!redirect_uri.empty()) form.emplace_back("redirect_uri", redirect_uri);
  if (!code_verifier.empty()) form.emplace_back("code_verifier", code_verifier);
  if (!refresh_token.empty()) form.emplace_back("refresh_token", refresh_token);
  if (!scopes.empty()) form.emplace_back("scope", joined(scopes));
  form.emplace_back("client_id", client_id);
  if (!client_secret.empty()) form.emplace_back("client_secret", client_secret);
  for (const auto& parameter : additional_parameters) form.push_back(parameter);

  net::HttpRequest request;
  request.method = "POST";
  request.url = token_endpoint;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  request.body = net::query_string(form);
  // A token endpoint that redirects must not receive the form (with the secret) a second time.
  request.follow_redirects = false;
  return request;
}

std::string OAuthError::text() const {
  switch (kind) {
    case Kind::transport:
      return "oauth transport error: " + (transport ? transport->text() : std::string("unknown"));
    case Kind::invalid_answer:
      return "oauth invalid token answer (status " + std::to_string(http_status) + ")" +
             (description.empty() ? "" : ": " + description);
    case Kind::server:
      break;
  }
  std::string line = "oauth error " + std::to_string(http_status);
  if (!error.empty()) line += " " + error;
  if (!description.empty()) line += ": " + description;
  return line;
}

void AuthState::update(TokenResponse response) {
  if (response.refresh_token.empty()) response.refresh_token = last_token_response.refresh_token;
  if (response.id_token.empty()) response.id_token = last_token_response.id_token;
  last_token_response = std::move(response);
}

bool AuthState::needs_refresh(std::chrono::system_clock::time_point now, std::chrono::seconds margin) const {
  if (last_token_response.access_token.empty()) return true;
  const auto& expiration = last_token_response.access_token_expiration;
  return expiration && *expiration <= now + margin;
}

}  // namespace nova::google
