// An account's Google authorization: the auth state of its sign-in with the user's identifier
// and e-mail. It authorises the calls of the services it is given to, refreshes its access token
// by itself when it has expired (once per account at a time, see TokenGrant), and can be
// archived and unarchived. The archive is JSON and carries the tokens: it must only ever be
// stored encrypted. No text form of the object shows a token.
#pragma once

#include "Platform/Google/Authorizer.h"
#include "Platform/Google/OAuthTypes.h"
#include "Platform/Google/TokenGrant.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace nova::google {

// An archive that cannot be read as an authorization (damaged, or of another kind).
class AuthorizationArchiveError : public std::runtime_error {
 public:
  explicit AuthorizationArchiveError(const std::string& what) : std::runtime_error(what) {}
};

struct AuthorizationIdentity {
  std::string service_provider;  // "Google"; empty when made without one
  std::string user_id;
  std::string user_email;
  std::string user_email_verified;  // "1" when verified, as the sign-in reported it
};

class GoogleAuthorization final : public Authorizer {
 public:
  // The archive's own class name: an archive of anything else is refused.
  static constexpr std::string_view archive_class = "nova.GoogleAuthorization";

  GoogleAuthorization(AuthState state, AuthorizationIdentity identity, RefreshClient client);

  // An authorization for a fresh sign-in: its identity is read from the ID token that came
  // with the tokens (subject, e-mail and whether it is verified), when there is one.
  static std::shared_ptr<GoogleAuthorization> from_auth_state(AuthState state, RefreshClient client);

  // The archive of the authorization with its current tokens.
  std::string archive() const;
  // The authorization an archive holds, or null when it holds none (empty, or an archived
  // null). Throws AuthorizationArchiveError when it cannot be read.
  static std::shared_ptr<GoogleAuthorization> unarchive(std::string_view archive, RefreshClient client);

  const AuthorizationIdentity& identity() const { return identity_; }
  // The auth state with the current tokens.
  AuthState auth_state() const;

  void access_token(TokenHandler handler) override;
  void token_rejected(const std::string& token) override;

 private:
  AuthorizationResponse authorization_;
  AuthorizationIdentity identity_;
  RefreshClient client_;
  std::shared_ptr<TokenGrant> grant_;
};

// The identity claims of an ID token (its payload is read, not its signature checked: the
// token came straight from the token endpoint over a verified connection).
AuthorizationIdentity identity_from_id_token(const std::string& id_token);

// The error an authorization gives a REST call when it has no token to give.
GoogleError authorization_error(const OAuthError& error);

}  // namespace nova::google
