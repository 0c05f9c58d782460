// The values of the OAuth 2.0 authorization-code flow: the token request, the token answer, its
// failure, and the auth state that keeps what a sign-in produced (the authorization it answered
// and the latest tokens). None of them prints a token or a secret.
#pragma once

#include "Platform/Net/HttpTypes.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace nova::google {

// The longest an access token is taken to live, whatever an answer or a stored authorization
// says (Google's live an hour): a longer lifetime is cut to it, a negative one counts as none.
inline constexpr std::chrono::seconds max_token_lifetime = std::chrono::hours(24 * 365);

// One call of the token endpoint: an authorization-code exchange or a refresh.
struct TokenRequest {
  std::string token_endpoint;  // full URL, such as "https://www.googleapis.com/oauth2/v4/token"
  std::string grant_type;      // "authorization_code" or "refresh_token"
  std::string client_id;
  std::string client_secret;   // left out of the form when empty
  // authorization_code
  std::string code;
  std::string redirect_uri;
  std::string code_verifier;   // PKCE; left out when empty
  // refresh_token
  std::string refresh_token;
  std::vector<std::string> scopes;  // "scope" when not empty
  net::HeaderList additional_parameters;

  // The form POST that carries it (no redirects followed, JSON asked for).
  net::HttpRequest http_request() const;
};

struct TokenResponse {
  std::string access_token;
  std::string token_type;
  // When the access token stops working (received time plus "expires_in", kept between 0 and
  // max_token_lifetime); absent when the answer gave no lifetime.
  std::optional<std::chrono::system_clock::time_point> access_token_expiration;
  std::string refresh_token;  // empty when the answer carried none (refresh answers often do not)
  std::string id_token;
  std::string scope;
};

struct OAuthError {
  enum class Kind {
    transport,       // the request did not complete (see `transport`)
    server,          // the endpoint answered with an error status
    invalid_answer,  // a success without a usable token
  };
  Kind kind = Kind::server;
  long http_status = 0;
  std::string error;        // the endpoint's error code ("invalid_grant", "invalid_client" …)
  std::string description;  // its error_description
  std::optional<net::HttpError> transport;

  bool is_cancelled() const { return transport && transport->kind == net::HttpError::Kind::cancelled; }
  // True when the grant (code or refresh token) is no longer accepted: the user must sign in again.
  bool is_invalid_grant() const { return error == "invalid_grant"; }
  // One line for logs and alerts: status, error code and description; never a token.
  std::string text() const;
};

// What the authorization request was: the client and scopes a token answer belongs to. The
// client secret is a setting and is not kept here.
struct AuthorizationResponse {
  std::string client_id;
  std::vector<std::string> scopes;
  std::string redirect_url;
  std::string response_type = "code";
  net::HeaderList request_additional_parameters;
  net::HeaderList parameters;  // the response's own parameters
};

// The outcome of a sign-in, kept with the account and refreshed later.
struct AuthState {
  AuthorizationResponse authorization_response;
  TokenResponse last_token_response;

  const std::string& access_token() const { return last_token_response.access_token; }
  const std::string& refresh_token() const { return last_token_response.refresh_token; }
  // Takes a newer token answer; a refresh answer without a refresh token keeps the one held.
  void update(TokenResponse response);
  // True when the access token is missing or expires within `margin` of `now`.
  bool needs_refresh(std::chrono::system_clock::time_point now, std::chrono::seconds margin) const;
};

}  // namespace nova::google
