// The token side of OAuth 2.0 over the HTTP client: exchanging an authorization code (with its
// PKCE verifier) for tokens, and refreshing an access token. Each call answers exactly once,
// with a token response or an error, on the client's callback queue (the HTTP transfer thread
// when none was given). Tokens, codes and the client secret never appear in an error's text.
#pragma once

#include "Platform/Google/OAuthTypes.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova {
class DispatchQueue;
namespace net {
class HttpClient;
class HttpTask;
}  // namespace net
}  // namespace nova

namespace nova::google {

struct OAuthClientSettings {
  std::string token_endpoint;
  std::shared_ptr<DispatchQueue> callback_queue;  // where handlers run; absent: the transfer thread
  net::HttpClient* http = nullptr;                // absent: the shared client
};

class OAuthClient {
 public:
  using TokenHandler = std::function<void(std::optional<TokenResponse>, std::optional<OAuthError>)>;

  explicit OAuthClient(OAuthClientSettings settings);

  // Google's token endpoint as the process's endpoints name it (GoogleEndpoints::shared():
  // oauth_token + "/oauth2/v4/token").
  static OAuthClient google(std::shared_ptr<DispatchQueue> callback_queue = nullptr);

  const std::string& token_endpoint() const { return settings_.token_endpoint; }

  // grant_type=authorization_code with the code, the redirect URI the code was sent to, the
  // client and the PKCE verifier (left out when empty).
  std::shared_ptr<net::HttpTask> exchange_code(const std::string& code, const std::string& redirect_uri,
                                               const std::string& client_id, const std::string& client_secret,
                                               const std::string& code_verifier, TokenHandler handler) const;
  // grant_type=refresh_token.
  std::shared_ptr<net::HttpTask> refresh(const std::string& refresh_token, const std::string& client_id,
                                         const std::string& client_secret, TokenHandler handler) const;
  // Any token request (its endpoint is taken from the request when set, else the client's).
  std::shared_ptr<net::HttpTask> perform(TokenRequest request, TokenHandler handler) const;

  // Reads an answer of the token endpoint received at `received`. A token (or token type) with a
  // control character in it makes the answer an invalid one.
  struct Outcome {
    std::optional<TokenResponse> response;
    std::optional<OAuthError> error;
  };
  static Outcome read_answer(long status, const std::string& body, std::chrono::system_clock::time_point received);

 private:
  OAuthClientSettings settings_;
};

}  // namespace nova::google
