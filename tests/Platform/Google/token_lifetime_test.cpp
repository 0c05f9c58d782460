// How long an access token is taken to live: the lifetime of a token answer and the expiry of a
// stored authorization stay between none and one year, however large or negative the number
// they were given (inputs a fuzzer found overflowed into an expiry in the past).
#include "Platform/Google/GoogleAuthorization.h"
#include "Platform/Google/OAuthClient.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>

using namespace nova::google;
using std::chrono::system_clock;

namespace {

constexpr std::chrono::seconds one_year = std::chrono::hours(24 * 365);

TEST(TokenLifetime, AnAnswersExpiresInIsClampedToNoneToOneYear) {
  const system_clock::time_point received{std::chrono::milliseconds(1'750'000'000'000)};
  struct Case {
    const char* expires_in;
    std::chrono::seconds lifetime;
  };
  const Case cases[] = {
      {"3599", std::chrono::seconds(3599)},
      {"0", std::chrono::seconds(0)},
      {"31536000", one_year},
      {"31536001", one_year},
      {"9223372036854775807", one_year},   // the fuzzer's input
      {"18446744073709551615", one_year},
      {"1e300", one_year},
      {"-5", std::chrono::seconds(0)},
      {"-9223372036854775808", std::chrono::seconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires_in);
    const std::string body = std::string(R"({"access_token":"ya29.a","token_type":"Bearer","expires_in":)") +
                             c.expires_in + "}";
    const auto outcome = OAuthClient::read_answer(200, body, received);
    ASSERT_TRUE(outcome.response);
    ASSERT_TRUE(outcome.response->access_token_expiration);
    EXPECT_EQ(*outcome.response->access_token_expiration - received, c.lifetime);
  }
}

TEST(TokenLifetime, AStoredExpiryIsKeptBetween1970AndOneYearFromNow) {
  struct Case {
    const char* milliseconds;
    bool latest;  // clamped to one year from now; else to 1970
  };
  const Case cases[] = {
      {"9223372036854775806", true},  // the fuzzer's input: just below INT64_MAX milliseconds
      {"9223372036854775807", true},
      {"18446744073709551615", true},
      {"-9223372036854775807", false},
      {"-1", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.milliseconds);
    // A refresh token of its own per case, so that no live grant lends its tokens.
    const nlohmann::json tokens = {{"access_token", "ya29.a"},
                                   {"refresh_token", "1//lifetime-" + std::to_string(++n)},
                                   {"access_token_expiration", nlohmann::json::parse(c.milliseconds)}};
    const nlohmann::json archive = {
        {"class", "nova.GoogleAuthorization"},
        {"version", 1},
        {"auth_state", {{"authorization_response", nlohmann::json::object()}, {"last_token_response", tokens}}}};
    const auto before = system_clock::now();
    const auto authorization = GoogleAuthorization::unarchive(archive.dump(), RefreshClient{});
    const auto after = system_clock::now();
    ASSERT_TRUE(authorization);
    const AuthState state = authorization->auth_state();
    ASSERT_TRUE(state.last_token_response.access_token_expiration);
    const auto expiry = *state.last_token_response.access_token_expiration;
    if (c.latest) {
      EXPECT_GE(expiry, before + one_year - std::chrono::milliseconds(1));
      EXPECT_LE(expiry, after + one_year);
      EXPECT_FALSE(state.needs_refresh(after, std::chrono::seconds(60)));
    } else {
      EXPECT_EQ(expiry, system_clock::time_point{});
      EXPECT_TRUE(state.needs_refresh(after, std::chrono::seconds(60)));
    }
  }
}

}  // namespace
