// The stored authorization of an account (its `tokenData`): the account's Google authorization
// object archived as JSON. The store keeps it in an encrypted attribute, so what is read here
// has already been decrypted with the store's key from the Secret Service, and what is written
// here is encrypted before it reaches the file. The archive carries the refresh token: it is
// never logged.
//
// Readers: the service resolution (VLMServiceFetcherGmailOperation::make_service) and the IDLE
// session, which unarchives it before each connection and asks the authorization for a fresh
// access token; every copy of one account shares its token refreshes (TokenGrant).
#pragma once

#include "Platform/Data/Value.h"
#include "Platform/Google/GoogleAuthorization.h"

#include <memory>

class VLMGoogleAuthorizationArchive {
 public:
  // The refresh client of the application's OAuth settings (VLMGmailUtility's client id and
  // secret, Google's token endpoint as the process's endpoints name it).
  static nova::google::RefreshClient refresh_client();

  // The authorization of a fresh sign-in (its identity read from the ID token).
  static std::shared_ptr<nova::google::GoogleAuthorization> from_auth_state(nova::google::AuthState state);
  // An authorization with the given identity.
  static std::shared_ptr<nova::google::GoogleAuthorization> make(nova::google::AuthState state,
                                                                 nova::google::AuthorizationIdentity identity);

  static nova::data::Bytes archive(const nova::google::GoogleAuthorization& authorization);
  // The authorization in `token_data`, or null when it holds none (empty). Throws VLMError
  // (domain "authorization_archive") when it cannot be read.
  static std::shared_ptr<nova::google::GoogleAuthorization> unarchive(const nova::data::Bytes& token_data);
};
