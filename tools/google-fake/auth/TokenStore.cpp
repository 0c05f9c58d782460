/*
 * Keeps the state of sign-ins in four maps: requests waiting for consent, authorization codes,
 * access tokens and refresh tokens. A sign-in moves from hold() and take() to issue_code() and
 * redeem(), or starts at issue_code() when no consent page is needed; redeem(), refresh() and
 * issue() all create their tokens in grant(). Expiry is checked when an entry is used, and expired
 * access tokens stay stored so that lookup() can tell them from unknown ones.
 */
#include "auth/TokenStore.h"

#include "core/Encoding.h"

#include <algorithm>

namespace nova::google_fake {

namespace {

constexpr auto code_lifetime = std::chrono::minutes(10);

// The length and alphabet that PKCE allows for a verifier: 43 to 128 unreserved characters.
bool valid_verifier_text(const std::string& verifier) {
  if (verifier.size() < 43 || verifier.size() > 128) return false;
  return std::all_of(verifier.begin(), verifier.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
  });
}

}  // namespace

bool pkce_verifier_matches(const std::string& verifier, const std::string& challenge, const std::string& method) {
  if (!valid_verifier_text(verifier)) return false;
  if (method == "plain") return verifier == challenge;
  // Every method but "plain" is treated as S256, so callers must have refused other names
  // beforehand, as authorize() does.
  return base64_encode(sha256(verifier), true, false) == challenge;
}

std::string TokenStore::hold(PendingSignIn request) {
  std::string id = random_token(18);
  pending_.emplace(id, std::move(request));
  return id;
}

std::optional<PendingSignIn> TokenStore::take(const std::string& request_id) {
  const auto it = pending_.find(request_id);
  if (it == pending_.end()) return std::nullopt;
  PendingSignIn request = std::move(it->second);
  // Removed before the expiry check, so a late answer also clears its request.
  pending_.erase(it);
  if (WallClock::now() >= request.expires) return std::nullopt;
  return request;
}

std::string TokenStore::issue_code(const std::string& account, const PendingSignIn& request) {
  std::string code = "4/" + random_token(48);
  codes_.emplace(code, Code{account, request, WallClock::now() + code_lifetime});
  return code;
}

IssuedTokens TokenStore::grant(const std::string& account, const std::string& client_id, const std::string& scope,
                               int lifetime_s, bool with_refresh_token) {
  IssuedTokens tokens;
  tokens.access_token = "ya29." + random_token(96);
  tokens.scope = scope;
  tokens.account = account;
  tokens.client_id = client_id;
  tokens.expires_in = lifetime_s;
  // A grant counts as expired from the very instant of its expiry, so a lifetime of 0 gives a
  // token that is expired from the start.
  access_.emplace(tokens.access_token,
                  AccessGrant{account, client_id, scope, WallClock::now() + std::chrono::seconds(lifetime_s)});
  if (with_refresh_token) {
    tokens.refresh_token = "1//" + random_token(64);
    refresh_.emplace(tokens.refresh_token, RefreshGrant{account, client_id, scope});
  }
  return tokens;
}

IssuedTokens TokenStore::redeem(const std::string& code, const std::string& client_id, const std::string& redirect_uri,
                                const std::optional<std::string>& code_verifier, int lifetime_s) {
  const auto it = codes_.find(code);
  if (it == codes_.end()) throw OAuthError{400, "invalid_grant", "Malformed auth code."};
  // A copy, because erasing the entry would leave a reference dangling while the checks below
  // still need it.
  const Code found = it->second;
  codes_.erase(it);  // a code is spent by any attempt, as Google spends it
  if (WallClock::now() >= found.expires) throw OAuthError{400, "invalid_grant", "Bad Request"};
  if (found.request.client_id != client_id) throw OAuthError{401, "unauthorized_client", "Unauthorized"};
  // The URI must equal the one of the sign-in character for character; another port or a trailing
  // slash is a mismatch.
  if (found.request.redirect_uri != redirect_uri) throw OAuthError{400, "redirect_uri_mismatch", "Bad Request"};
  if (!found.request.code_challenge.empty()) {
    if (!code_verifier || code_verifier->empty()) throw OAuthError{400, "invalid_grant", "Missing code verifier."};
    if (!pkce_verifier_matches(*code_verifier, found.request.code_challenge, found.request.challenge_method)) {
      throw OAuthError{400, "invalid_grant", "Invalid code verifier."};
    }
  }
  return grant(found.account, client_id, found.request.scope, lifetime_s, true);
}

// The refresh token is not used up: it stays stored and can be redeemed again, and the new access
// token gets the scope first granted.
IssuedTokens TokenStore::refresh(const std::string& refresh_token, const std::string& client_id, int lifetime_s) {
  const auto it = refresh_.find(refresh_token);
  if (it == refresh_.end()) throw OAuthError{400, "invalid_grant", "Token has been expired or revoked."};
  if (it->second.client_id != client_id) throw OAuthError{401, "unauthorized_client", "Unauthorized"};
  const RefreshGrant found = it->second;
  return grant(found.account, found.client_id, found.scope, lifetime_s, false);
}

// Creates tokens directly, with no sign-in or code before them.
IssuedTokens TokenStore::issue(const std::string& account, const std::string& client_id, const std::string& scope,
                               int lifetime_s, bool with_refresh_token) {
  return grant(account, client_id, scope, lifetime_s, with_refresh_token);
}

TokenStore::Lookup TokenStore::lookup(const std::string& access_token, AccessGrant* grant) const {
  const auto it = access_.find(access_token);
  if (it == access_.end()) return Lookup::unknown;
  // Filled even when the token has expired; a caller that needs only the state may pass null.
  if (grant) *grant = it->second;
  return WallClock::now() >= it->second.expires ? Lookup::expired : Lookup::valid;
}

// Counts only tokens that were still valid. The entries stay, so lookup() reports them as expired,
// and refresh tokens are untouched, so a client can recover by refreshing.
int TokenStore::expire_account(const std::string& account) {
  int count = 0;
  const auto now = WallClock::now();
  for (auto& [_, grant] : access_) {
    if (iequals(grant.account, account) && grant.expires > now) {
      grant.expires = now;
      ++count;
    }
  }
  return count;
}

bool TokenStore::expire_token(const std::string& access_token) {
  const auto it = access_.find(access_token);
  if (it == access_.end()) return false;
  // The minimum keeps a token that expired earlier from having its expiry moved forward to now.
  it->second.expires = std::min(it->second.expires, WallClock::now());
  return true;
}

// Unlike expiry, this erases access and refresh tokens, so lookup() reports them as unknown and a
// refresh fails. The count covers both kinds.
int TokenStore::revoke_account(const std::string& account) {
  int count = 0;
  for (auto it = access_.begin(); it != access_.end();) {
    if (iequals(it->second.account, account)) {
      it = access_.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  for (auto it = refresh_.begin(); it != refresh_.end();) {
    if (iequals(it->second.account, account)) {
      it = refresh_.erase(it);
      ++count;
    } else {
      ++it;
    }
  }
  return count;
}

void TokenStore::clear() {
  pending_.clear();
  codes_.clear();
  access_.clear();
  refresh_.clear();
}

}  // namespace nova::google_fake
