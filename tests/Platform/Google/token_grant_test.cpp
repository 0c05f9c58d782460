// The tokens of one grant: copies of one stored authorization refresh once together, a refused
// token is refreshed, a late refusal of an old token is ignored, and a failed refresh reaches
// every caller that waited for it.
#include "Platform/Google/GoogleAuthorization.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace nova::google;

namespace {

class TokenGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Post("/token", [this](const httplib::Request& req, httplib::Response& res) {
      ++requests_;
      last_refresh_token_ = req.get_param_value("refresh_token");
      // Long enough for every caller to arrive while the refresh runs.
      std::this_thread::sleep_for(std::chrono::milliseconds(answer_delay_ms_));
      res.status = status_;
      if (status_ == 200) {
        res.set_content(R"({"access_token":"fresh-)" + std::to_string(requests_.load()) +
                            R"(","expires_in":3600,"token_type":"Bearer"})",
                        "application/json");
      } else {
        res.set_content(R"({"error":"invalid_grant","error_description":"Token has been expired or revoked."})",
                        "application/json");
      }
    });
    server_.start();
  }

  RefreshClient client() const { return RefreshClient{"client", "secret", server_.url("/token")}; }

  // An authorization of `refresh_token` whose access token `access` expired (or not).
  std::shared_ptr<GoogleAuthorization> authorization(const std::string& refresh_token, bool expired,
                                                     const std::string& access = "old") {
    AuthState state;
    state.last_token_response.access_token = access;
    state.last_token_response.refresh_token = refresh_token;
    state.last_token_response.access_token_expiration =
        std::chrono::system_clock::now() + (expired ? -std::chrono::hours(1) : std::chrono::hours(1));
    return std::make_shared<GoogleAuthorization>(state, AuthorizationIdentity{}, client());
  }

  struct Answer {
    std::optional<std::string> token;
    std::optional<GoogleError> error;
  };
  static std::vector<Answer> ask_all(const std::vector<std::shared_ptr<GoogleAuthorization>>& copies, int each) {
    std::vector<std::promise<Answer>> promises(copies.size() * each);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < promises.size(); ++i) {
      threads.emplace_back([&, i] {
        copies[i % copies.size()]->access_token(
            [&, i](std::optional<std::string> token, std::optional<GoogleError> error) {
              promises[i].set_value({std::move(token), std::move(error)});
            });
      });
    }
    for (auto& thread : threads) thread.join();
    std::vector<Answer> answers;
    for (auto& promise : promises) answers.push_back(promise.get_future().get());
    return answers;
  }

  nova::test::LoopbackHttpServer server_;
  std::atomic<int> requests_{0};
  std::string last_refresh_token_;
  int status_ = 200;
  int answer_delay_ms_ = 200;
};

}  // namespace

TEST_F(TokenGrantTest, CopiesOfOneAuthorizationRefreshOnceAndAllGoOnWithTheNewToken) {
  // The Gmail and Calendar services' copies and one the IDLE session unarchived.
  std::vector<std::shared_ptr<GoogleAuthorization>> copies = {authorization("r-1", true), authorization("r-1", true),
                                                              authorization("r-1", true)};
  for (const auto& answer : ask_all(copies, 4)) {
    ASSERT_TRUE(answer.token) << answer.error->description();
    EXPECT_EQ(*answer.token, "fresh-1");
  }
  EXPECT_EQ(requests_.load(), 1);
  EXPECT_EQ(last_refresh_token_, "r-1");
  // A copy made later from the same stored authorization starts with the refreshed token.
  EXPECT_EQ(authorization("r-1", true)->auth_state().access_token(), "fresh-1");
  EXPECT_EQ(authorization("r-1", true)->auth_state().refresh_token(), "r-1");  // the answer carried none
}

TEST_F(TokenGrantTest, ARefusedTokenIsRefreshedOnceAndALateRefusalOfTheOldOneIsIgnored) {
  auto gmail = authorization("r-2", false);
  auto calendar = authorization("r-2", false);
  gmail->token_rejected("old");
  calendar->token_rejected("old");
  for (const auto& answer : ask_all({gmail, calendar}, 3)) EXPECT_EQ(answer.token, "fresh-1");
  calendar->token_rejected("old");  // the answer to a request sent with the old token came late
  for (const auto& answer : ask_all({gmail, calendar}, 2)) EXPECT_EQ(answer.token, "fresh-1");
  EXPECT_EQ(requests_.load(), 1);
  // Accounts with other grants do not share tokens.
  EXPECT_EQ(ask_all({authorization("r-other", false, "other")}, 1).at(0).token, "other");
}

TEST_F(TokenGrantTest, AFailedRefreshReachesEveryWaitingCaller) {
  status_ = 400;
  for (const auto& answer : ask_all({authorization("r-3", true), authorization("r-3", true)}, 3)) {
    EXPECT_FALSE(answer.token);
    ASSERT_TRUE(answer.error);
    EXPECT_EQ(answer.error->http_status, 400);
    EXPECT_EQ(answer.error->status, "invalid_grant");
    EXPECT_EQ(answer.error->message.find("r-3"), std::string::npos);  // the refresh token is never named
  }
  EXPECT_EQ(requests_.load(), 1);
  // The next caller tries again.
  status_ = 200;
  EXPECT_EQ(ask_all({authorization("r-3", true)}, 1).at(0).token, "fresh-2");
}

TEST_F(TokenGrantTest, WithoutARefreshTokenAnExpiredTokenIsAnError) {
  auto answer = ask_all({authorization("", true)}, 1).at(0);
  EXPECT_FALSE(answer.token);
  EXPECT_TRUE(answer.error);
  EXPECT_EQ(requests_.load(), 0);
}
