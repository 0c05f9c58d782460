// The stored authorization: what its archive keeps and what it refuses to read.
#include "Accounts/Google/VLMGoogleAuthorizationArchive.h"
#include "Core/Errors/VLMError.h"
#include "Platform/Google/Base64Url.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using nova::google::AuthState;
using nova::google::GoogleAuthorization;

namespace {

nova::data::Bytes bytes(const std::string& text) { return nova::data::Bytes(text.begin(), text.end()); }

// Builds the same state on each call, so a test can archive one copy and compare the result with a
// fresh one.
AuthState signed_in_state() {
  AuthState state;
  state.authorization_response.client_id = "1234-abc.apps.googleusercontent.com";
  state.authorization_response.scopes = {"openid", "profile"};
  state.authorization_response.redirect_url = "com.googleusercontent.apps.1234-abc:/oauthredirect";
  state.last_token_response.access_token = "ya29.access";
  state.last_token_response.refresh_token = "1//refresh";
  state.last_token_response.token_type = "Bearer";
  // The time ends in 456 milliseconds on purpose for the comparison after the round trip: an
  // archive that kept whole seconds only would fail it.
  state.last_token_response.access_token_expiration =
      std::chrono::system_clock::time_point(std::chrono::milliseconds(1'750'000'123'456));
  const std::string claims = R"({"sub":"1077","email":"ann@example.org","email_verified":true})";
  state.last_token_response.id_token =
      "eyJhbGciOiJub25lIn0." + nova::google::base64url_encode(claims) + ".signature";
  return state;
}

}  // namespace

TEST(AuthorizationArchive, KeepsTheAuthStateAndTheIdentity) {
  auto authorization = VLMGoogleAuthorizationArchive::from_auth_state(signed_in_state());
  EXPECT_EQ(authorization->identity().user_id, "1077");
  EXPECT_EQ(authorization->identity().user_email, "ann@example.org");
  // The identity keeps this flag as text, so the JSON value true of the claim turns into "1".
  EXPECT_EQ(authorization->identity().user_email_verified, "1");

  // Round trip through the bytes: what follows is checked on the object read back, not on the one
  // built from the state.
  auto back = VLMGoogleAuthorizationArchive::unarchive(VLMGoogleAuthorizationArchive::archive(*authorization));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->identity().user_email, "ann@example.org");
  EXPECT_EQ(back->identity().service_provider, "Google");
  const AuthState state = back->auth_state();
  EXPECT_EQ(state.access_token(), "ya29.access");
  EXPECT_EQ(state.refresh_token(), "1//refresh");
  EXPECT_EQ(state.last_token_response.access_token_expiration, signed_in_state().last_token_response.access_token_expiration);
  EXPECT_EQ(state.authorization_response.client_id, "1234-abc.apps.googleusercontent.com");
  EXPECT_EQ(state.authorization_response.scopes, (std::vector<std::string>{"openid", "profile"}));
}

TEST(AuthorizationArchive, WithoutAnIdTokenTheIdentityIsEmpty) {
  AuthState state = signed_in_state();
  // A sign-in without an ID token is still a valid authorization: the object is built and its
  // identity fields stay empty, with no error thrown.
  state.last_token_response.id_token.clear();
  auto authorization = VLMGoogleAuthorizationArchive::from_auth_state(state);
  EXPECT_TRUE(authorization->identity().user_id.empty());
  EXPECT_TRUE(authorization->identity().user_email.empty());
}

TEST(AuthorizationArchive, EmptyDataHoldsNoAuthorizationAndOtherDataIsRefused) {
  // No bytes and a JSON null both mean that nothing is stored, which is answered with a null
  // pointer. Any other unreadable content, as in the list below, has to throw, so a damaged
  // archive is not taken for a missing one.
  EXPECT_EQ(VLMGoogleAuthorizationArchive::unarchive({}), nullptr);
  EXPECT_EQ(VLMGoogleAuthorizationArchive::unarchive(bytes("null")), nullptr);
  const std::vector<std::string> refused = {
      "{\"class\":\"nova.GoogleAuthorization\"",                                  // cut short
      R"(["nova.GoogleAuthorization"])",                                           // not an object
      R"({"class":"nova.Other","version":1,"auth_state":{}})",                      // another class
      R"({"class":"nova.GoogleAuthorization","version":99,"auth_state":{}})",       // a newer format
      R"({"class":"nova.GoogleAuthorization","version":1})",                        // no auth state
      R"({"class":"nova.GoogleAuthorization","version":1,"user_email":7,"auth_state":{}})",  // wrong type
  };
  // ADD_FAILURE and EXPECT do not stop the loop, so one archive that is wrongly accepted does not
  // hide the results of the others. The archive text is printed to tell which one it was.
  for (const auto& archive : refused) {
    try {
      VLMGoogleAuthorizationArchive::unarchive(bytes(archive));
      ADD_FAILURE() << "read: " << archive;
    } catch (const VLMError& error) {
      EXPECT_EQ(error.domain(), "authorization_archive") << archive;
      // The reason never quotes the archive (it carries tokens).
      EXPECT_EQ(error.text().find("auth_state\":"), std::string::npos) << error.text();
    }
  }
}
