/*
 * Checks how a Google sign-in is prepared and how batch results are gathered. A configuration with
 * a fresh verifier is made first; the authorization URL is then built from it, and its parameters
 * are decoded again and compared. The client identifier, secret, scopes, endpoints and random
 * source are static and shared by all tests in the process, so the fixtures set or clear them
 * around each test. The batch tests use hand-made results and need none of that state.
 */
#include "Accounts/Google/VLMGmailUtility.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "Platform/Google/Base64Url.h"
#include "Platform/Google/GoogleEndpoints.h"
#include "Platform/Net/UrlEncoding.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using nova::google::BatchResult;
using nova::google::GoogleError;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// An absent code and a code of 0 are different cases for the batch functions, hence the optional.
GoogleError error_with_code(std::optional<int> code) {
  GoogleError error;
  error.code = code;
  error.message = "failed";
  return error;
}

// The value of one query parameter of a URL, decoded.
std::optional<std::string> parameter(const std::string& url, const std::string& name) {
  // The name is searched together with its leading ? or & and its =, so it cannot match the tail
  // of a longer name. The value starts after those two extra characters: in "?scope=a&state=b" the
  // name state is found at 8, and 8 + 5 + 2 = 15 is the position of b.
  size_t at = url.find("?" + name + "=");
  if (at == std::string::npos) at = url.find("&" + name + "=");
  if (at == std::string::npos) return std::nullopt;
  size_t start = at + name.size() + 2;
  size_t end = url.find('&', start);
  return nova::net::percent_decode(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
}

// Puts the static settings back before each test. The tests need this because one of them
// overwrites client_id and would otherwise spoil those that run after it.
class GmailUtilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VLMGmailUtility::client_id = "1234-abc.apps.googleusercontent.com";
    VLMGmailUtility::client_secret = "sec_ret-123";
    VLMGmailUtility::oauth_scopes() = VLMGmailUtility::startup_scopes();
    nova::google::GoogleEndpoints::set_shared(nova::google::GoogleEndpoints{});
  }
};

}  // namespace

TEST_F(GmailUtilityTest, AuthorizationUrlCarriesTheSixScopesRedirectAndAFreshState) {
  auto config = VLMGmailUtility::make_oauth_config();
  EXPECT_EQ(config.redirect_uri, "http://127.0.0.1:9004");
  EXPECT_EQ(config.service, "Google");
  auto [url, state] = VLMGmailUtility::authorization_url(config);
  EXPECT_TRUE(url.starts_with("https://accounts.google.com/o/oauth2/auth?response_type=code&client_id="));
  EXPECT_EQ(parameter(url, "client_id"), VLMGmailUtility::client_id);
  EXPECT_EQ(parameter(url, "redirect_uri"), "http://127.0.0.1:9004");
  // The state is returned beside the URL so that the caller can compare it with the one in the
  // redirect; both must be the same value.
  EXPECT_EQ(parameter(url, "state"), state);
  EXPECT_EQ(parameter(url, "scope"),
            "openid profile https://mail.google.com/ https://www.googleapis.com/auth/gmail.settings.basic "
            "https://www.google.com/m8/feeds/ https://www.googleapis.com/auth/calendar");
  // Blanks and slashes of the scopes are encoded.
  EXPECT_THAT(url, HasSubstr("scope=openid%20profile%20https%3A%2F%2Fmail.google.com%2F%20"));
  EXPECT_EQ(parameter(url, "code_challenge"), VLMGmailUtility::code_challenge(config.code_verifier));
  EXPECT_EQ(parameter(url, "code_challenge_method"), "S256");
  EXPECT_THAT(url, Not(HasSubstr("login_hint")));
  EXPECT_THAT(url, Not(HasSubstr(VLMGmailUtility::client_secret)));
  // The text form of a UUID: 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(state.size(), 36u);

  // The same configuration is used again, so the difference shows that the state is made per URL
  // and not per configuration.
  auto second = VLMGmailUtility::authorization_url(config);
  EXPECT_NE(second.second, state);
}

TEST_F(GmailUtilityTest, LoginHintOnlyWhenAnAddressIsGivenAndEncodedAsAValue) {
  auto config = VLMGmailUtility::make_oauth_config();
  // An empty address counts as none, so no empty login_hint is sent.
  config.mail = "";
  EXPECT_THAT(VLMGmailUtility::authorization_url(config).first, Not(HasSubstr("login_hint")));
  // Left unencoded, the & would end the value and x=1 would become a parameter of its own, which
  // the last check rules out. A bare + could be read as a blank.
  config.mail = "a+b&x=1@example.org";
  std::string url = VLMGmailUtility::authorization_url(config).first;
  EXPECT_EQ(parameter(url, "login_hint"), "a+b&x=1@example.org");
  EXPECT_FALSE(parameter(url, "x"));
}

TEST_F(GmailUtilityTest, PkceChallengeIsTheS256OfTheVerifier) {
  // The example of RFC 7636, appendix B.
  EXPECT_EQ(VLMGmailUtility::code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  EXPECT_NE(VLMGmailUtility::make_oauth_config().code_verifier, VLMGmailUtility::make_oauth_config().code_verifier);
}

// The state and the verifier are made of the sign-in's random source, and a source that fails
// fails the sign-in instead of handing out guessable values.
class GmailUtilityRandomTest : public GmailUtilityTest {
 protected:
  // The source is static and the base fixture does not reset it. Left in place, the failing one
  // would break later tests that make a configuration.
  void TearDown() override { VLMGmailUtility::random_bytes = nullptr; }
  // The buffer is filled even when the source reports failure, so only the returned false tells
  // the caller. Code that ignored it would go on with the 0xAB bytes and be caught by the missing
  // error.
  static void use_source(bool works) {
    VLMGmailUtility::random_bytes = [works](unsigned char* bytes, size_t count) {
      std::fill(bytes, bytes + count, static_cast<unsigned char>(0xAB));
      return works;
    };
  }
};

TEST_F(GmailUtilityRandomTest, StateAndVerifierComeFromTheRandomSource) {
  use_source(true);
  auto config = VLMGmailUtility::make_oauth_config();
  // The verifier is 32 random bytes in base64url without padding: 256 bits at 6 bits a character
  // round up to 43 characters.
  EXPECT_EQ(config.code_verifier, nova::google::base64url_encode(std::string(32, '\xAB')));
  EXPECT_EQ(config.code_verifier.size(), 43u);
  // A version 4 UUID in capitals, as before.
  EXPECT_EQ(VLMGmailUtility::authorization_url(config).second, "ABABABAB-ABAB-4BAB-ABAB-ABABABABABAB");
}

TEST_F(GmailUtilityRandomTest, AFailingRandomSourceFailsTheSignIn) {
  // Made while the default source is still in place, so that in the second step the error can only
  // come from making the state.
  auto config = VLMGmailUtility::make_oauth_config();
  use_source(false);
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step == 0 ? "verifier" : "state");
    try {
      if (step == 0) {
        VLMGmailUtility::make_oauth_config();
      } else {
        VLMGmailUtility::authorization_url(config);
      }
      ADD_FAILURE() << "no error";
    } catch (const VLMError& error) {
      EXPECT_TRUE(error.is(gmail_error::create_ouath_config)) << error.text();
    }
  }
}

TEST_F(GmailUtilityTest, ConfigurationWithoutAuthorizationEndpointFails) {
  auto config = VLMGmailUtility::make_oauth_config();
  config.auth_url.reset();
  try {
    VLMGmailUtility::authorization_url(config);
    FAIL();
  } catch (const VLMError& error) {
    EXPECT_TRUE(error.is(gmail_error::create_ouath_config));
  }
}

TEST_F(GmailUtilityTest, AuthorizationRequestUsesTheReversedClientIdentifier) {
  auto request = VLMGmailUtility::authorization_request(std::string("me@example.org"));
  // The parts of the client identifier between the dots are put in reverse order to form the URL
  // scheme, and the path :/oauthredirect is added.
  EXPECT_EQ(request.redirect_url, "com.googleusercontent.apps.1234-abc:/oauthredirect");
  ASSERT_EQ(request.additional_parameters.size(), 1u);
  EXPECT_EQ(request.additional_parameters[0].second, "me@example.org");
  EXPECT_TRUE(VLMGmailUtility::authorization_request(std::nullopt).additional_parameters.empty());
  // Nothing stands before the suffix, so there is no identifier to build a scheme from and the
  // request must fail.
  VLMGmailUtility::client_id = ".apps.googleusercontent.com";
  EXPECT_THROW(VLMGmailUtility::authorization_request(std::nullopt), VLMError);
}

TEST(GmailUtilityScopes, JoinedBySingleBlanks) {
  EXPECT_EQ(VLMGmailUtility::join_scopes({"a", "b", "c"}), "a b c");
  EXPECT_EQ(VLMGmailUtility::join_scopes({}), "");
  EXPECT_EQ(VLMGmailUtility::oauth_scopes().size() >= 6, true);
}

TEST(GmailUtilityBatches, CollectsFailuresAsThePartSays) {
  // No result at all and a result without failures both give an unset value, in contrast to the
  // empty list further down.
  EXPECT_FALSE(VLMGmailUtility::collect_batch_errors(std::nullopt, 0, true));
  BatchResult none;
  none.successes["a"] = "{}";
  EXPECT_FALSE(VLMGmailUtility::collect_batch_errors(none, 0, true));

  BatchResult ignored;
  ignored.failures["a"] = error_with_code(-3001);
  ignored.failures["b"] = error_with_code(-3001);
  // There were failures, but all carry the ignored code and the last argument is false, so they
  // are dropped. The answer is then a list that is set and empty, which lets a caller tell it from
  // a batch without failures.
  auto dropped = VLMGmailUtility::collect_batch_errors(ignored, -3001, false);
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(dropped->empty());

  BatchResult mixed;
  mixed.failures["a"] = error_with_code(-3001);
  mixed.failures["b"] = error_with_code(std::nullopt);  // no code: always kept
  mixed.failures["c"] = error_with_code(0);
  // Of the three failures only a has the code -3001 and is dropped, leaving b and c. With true in
  // the next line the code is not used to filter, and all 3 stay.
  EXPECT_EQ(VLMGmailUtility::collect_batch_errors(mixed, -3001, false)->size(), 2u);
  EXPECT_EQ(VLMGmailUtility::collect_batch_errors(mixed, -3001, true)->size(), 3u);
  EXPECT_EQ(VLMGmailUtility::batch_errors(mixed).size(), 3u);  // code 0 kept too
  // Three failures from mixed and two from ignored make 5; the unset result in between adds
  // nothing.
  EXPECT_EQ(VLMGmailUtility::collect_all_batch_errors({mixed, std::nullopt, ignored}, 0, true).size(), 5u);
}

TEST(GmailUtilityBatches, SuccessesOfSeveralResultsFormOneList) {
  BatchResult two, three;
  two.successes = {{"a", "1"}, {"b", "2"}};
  three.successes = {{"c", "3"}, {"d", "4"}, {"e", "5"}};
  EXPECT_EQ(VLMGmailUtility::batch_successes({two, std::nullopt, three}).size(), 5u);
}
