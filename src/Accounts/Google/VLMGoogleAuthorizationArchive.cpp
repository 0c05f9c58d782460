/*
 * Converts between Google authorization objects and the bytes stored for an account. Objects made
 * or restored here get a refresh client built from the application's current OAuth settings, so
 * those settings must be in place first. The client secret is supplied again on restoring, by way
 * of refresh_client.
 */
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"

#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMError.h"

using nova::google::AuthState;
using nova::google::GoogleAuthorization;

nova::google::RefreshClient VLMGoogleAuthorizationArchive::refresh_client() {
  nova::google::RefreshClient client;
  // These are copies: a later change of the static settings does not reach a client that has
  // already been built.
  client.client_id = VLMGmailUtility::client_id;
  client.client_secret = VLMGmailUtility::client_secret;
  return client;
}

std::shared_ptr<GoogleAuthorization> VLMGoogleAuthorizationArchive::from_auth_state(AuthState state) {
  return GoogleAuthorization::from_auth_state(std::move(state), refresh_client());
}

std::shared_ptr<GoogleAuthorization> VLMGoogleAuthorizationArchive::make(AuthState state,
                                                                         nova::google::AuthorizationIdentity identity) {
  return std::make_shared<GoogleAuthorization>(std::move(state), std::move(identity), refresh_client());
}

nova::data::Bytes VLMGoogleAuthorizationArchive::archive(const GoogleAuthorization& authorization) {
  const std::string text = authorization.archive();
  return nova::data::Bytes(text.begin(), text.end());
}

std::shared_ptr<GoogleAuthorization> VLMGoogleAuthorizationArchive::unarchive(const nova::data::Bytes& token_data) {
  try {
    // The view only borrows the stored bytes, which outlive this call. Archive errors alone are
    // translated below; any other exception passes through unchanged.
    return GoogleAuthorization::unarchive(
        std::string_view(reinterpret_cast<const char*>(token_data.data()), token_data.size()), refresh_client());
  } catch (const nova::google::AuthorizationArchiveError& error) {
    throw VLMError::foreign("authorization_archive", 1, error.what());
  }
}
