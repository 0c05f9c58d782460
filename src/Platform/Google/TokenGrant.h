// The live tokens of one OAuth grant (one refresh token). Every authorization object made from
// the same stored authorization joins the same grant: the account's Gmail and Calendar services
// and each copy the IDLE session unarchives. So an expired access token is refreshed once per
// account, however many calls and copies need it at the same time, and all of them go on with
// the new token.
#pragma once

#include "Platform/Google/OAuthTypes.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace nova::google {

class OAuthClient;

// Where a refresh is sent and as which client.
struct RefreshClient {
  std::string client_id;      // used when the auth state names none
  std::string client_secret;  // a setting; never archived
  // The token endpoint; empty: Google's, as the process's endpoints name it at refresh time.
  std::string token_endpoint;
};

class TokenGrant : public std::enable_shared_from_this<TokenGrant> {
 public:
  using TokenHandler = std::function<void(std::optional<std::string> token, std::optional<OAuthError> error)>;

  // An access token is refreshed when it expires within this margin.
  static constexpr std::chrono::seconds refresh_margin{60};

  // The grant of `state`'s refresh token, joined when it is live already (its newer tokens then
  // win over the ones in `state`), else started from `state`. A state without a refresh token
  // gets a grant of its own that can never refresh.
  static std::shared_ptr<TokenGrant> join(const AuthState& state);

  explicit TokenGrant(TokenResponse tokens);
  ~TokenGrant();
  TokenGrant(const TokenGrant&) = delete;
  TokenGrant& operator=(const TokenGrant&) = delete;

  // A valid access token: the current one, or after a refresh (at most one runs at a time;
  // callers that come while it runs wait for it). `handler` runs once, on the calling thread
  // when no refresh is needed, else on a global queue.
  void access_token(const RefreshClient& client, const std::string& client_id, TokenHandler handler);
  // The server refused `token`: when it is still the current one, the next caller refreshes.
  void token_rejected(const std::string& token);

  // The current tokens.
  TokenResponse tokens() const;

 private:
  void refreshed(std::optional<TokenResponse> response, std::optional<OAuthError> error);

  mutable std::mutex mutex_;
  TokenResponse tokens_;
  std::string key_;  // the refresh token the grant is known by
  bool rejected_ = false;
  bool refreshing_ = false;
  std::vector<TokenHandler> waiting_;
};

}  // namespace nova::google
