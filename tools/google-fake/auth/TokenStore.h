// OAuth 2.0 state: sign-in requests waiting for consent, authorization codes (single use, with
// their PKCE challenge), access tokens with their expiry, and refresh tokens.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace nova::google_fake {

using WallClock = std::chrono::system_clock;

// A token endpoint failure: the HTTP status and the OAuth "error" and "error_description".
struct OAuthError {
  int status;
  std::string error;
  std::string description;
};

struct PendingSignIn {
  std::string client_id;
  std::string redirect_uri;
  std::string scope;
  std::optional<std::string> state;
  std::string code_challenge;    // empty without PKCE
  std::string challenge_method;  // "S256" or "plain"
  std::string login_hint;
  WallClock::time_point expires;
};

struct AccessGrant {
  std::string account;
  std::string client_id;
  std::string scope;
  WallClock::time_point expires;
};

struct IssuedTokens {
  std::string access_token;
  std::string refresh_token;  // empty when none was issued
  std::string scope;
  std::string account;
  std::string client_id;
  int expires_in = 0;
};

class TokenStore {
 public:
  enum class Lookup { valid, expired, unknown };

  // A sign-in request shown on the consent page, and taken (once) when the user answers it.
  std::string hold(PendingSignIn request);
  std::optional<PendingSignIn> take(const std::string& request_id);

  // An authorization code for `account`, valid for ten minutes and once.
  std::string issue_code(const std::string& account, const PendingSignIn& request);
  // The authorization-code grant: checks client, redirect URI and the PKCE verifier.
  IssuedTokens redeem(const std::string& code, const std::string& client_id, const std::string& redirect_uri,
                      const std::optional<std::string>& code_verifier, int lifetime_s);
  // The refresh-token grant.
  IssuedTokens refresh(const std::string& refresh_token, const std::string& client_id, int lifetime_s);
  // Tokens straight away (for tests); a lifetime of 0 gives an access token that has expired.
  IssuedTokens issue(const std::string& account, const std::string& client_id, const std::string& scope, int lifetime_s,
                     bool with_refresh_token);

  Lookup lookup(const std::string& access_token, AccessGrant* grant = nullptr) const;
  // Ends the access tokens of an account (or one token); the count of tokens ended.
  int expire_account(const std::string& account);
  bool expire_token(const std::string& access_token);
  // Revokes every token of an account, refresh tokens included.
  int revoke_account(const std::string& account);
  void clear();

 private:
  struct Code {
    std::string account;
    PendingSignIn request;
    WallClock::time_point expires;
  };
  struct RefreshGrant {
    std::string account;
    std::string client_id;
    std::string scope;
  };

  IssuedTokens grant(const std::string& account, const std::string& client_id, const std::string& scope, int lifetime_s,
                     bool with_refresh_token);

  std::map<std::string, PendingSignIn> pending_;
  std::map<std::string, Code> codes_;
  std::map<std::string, AccessGrant> access_;
  std::map<std::string, RefreshGrant> refresh_;
};

bool pkce_verifier_matches(const std::string& verifier, const std::string& challenge, const std::string& method);

}  // namespace nova::google_fake
