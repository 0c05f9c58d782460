// The token side of OAuth: the forms sent for a code exchange and a refresh, the answers read
// back, and failures that name the problem without any token or secret.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/OAuthClient.h"
#include "Platform/Net/UrlEncoding.h"

#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>

using namespace nova::google;

namespace {

class OAuthClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.server().Post("/oauth2/v4/token", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      forms_.push_back(req.params);
      content_types_.push_back(req.get_header_value("Content-Type"));
      res.status = answer_status_;
      res.set_content(answer_body_, "application/json");
    });
    server_.server().Post("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.status = 307;
      res.set_header("Location", "/oauth2/v4/token");
    });
    server_.start();
  }

  OAuthClient client(std::shared_ptr<nova::DispatchQueue> queue = nullptr, const std::string& path = "/oauth2/v4/token") {
    return OAuthClient(OAuthClientSettings{server_.url(path), std::move(queue), nullptr});
  }

  struct Outcome {
    std::optional<TokenResponse> response;
    std::optional<OAuthError> error;
    std::string queue_label;
  };
  static OAuthClient::TokenHandler capture(std::promise<Outcome>& promise) {
    return [&promise](std::optional<TokenResponse> response, std::optional<OAuthError> error) {
      promise.set_value({std::move(response), std::move(error), nova::DispatchQueue::current_label()});
    };
  }
  static Outcome wait(std::promise<Outcome>& promise) {
    auto future = promise.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    return future.get();
  }

  nova::test::LoopbackHttpServer server_;
  std::mutex mutex_;
  std::vector<httplib::Params> forms_;
  std::vector<std::string> content_types_;
  int answer_status_ = 200;
  std::string answer_body_ =
      R"({"access_token":"ya29.access","expires_in":3599,"refresh_token":"1//refresh","scope":"openid","token_type":"Bearer","id_token":"e.f.g"})";
};

std::string value(const httplib::Params& form, const std::string& name) {
  auto it = form.find(name);
  return it == form.end() ? "<absent>" : it->second;
}

TEST_F(OAuthClientTest, TheCodeExchangeSendsTheCodeRedirectClientAndVerifier) {
  std::promise<Outcome> promise;
  const auto before = std::chrono::system_clock::now();
  auto queue = nova::DispatchQueue::serial("oauth_test_callbacks");
  client(queue).exchange_code("4/code", "http://127.0.0.1:9004", "client.apps.example", "the-secret", "verifier-123",
                              capture(promise));
  const Outcome outcome = wait(promise);
  ASSERT_TRUE(outcome.response);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(outcome.queue_label, "oauth_test_callbacks");
  EXPECT_EQ(outcome.response->access_token, "ya29.access");
  EXPECT_EQ(outcome.response->refresh_token, "1//refresh");
  EXPECT_EQ(outcome.response->id_token, "e.f.g");
  EXPECT_EQ(outcome.response->token_type, "Bearer");
  ASSERT_TRUE(outcome.response->access_token_expiration);
  EXPECT_GE(*outcome.response->access_token_expiration, before + std::chrono::seconds(3599));
  EXPECT_LE(*outcome.response->access_token_expiration, std::chrono::system_clock::now() + std::chrono::seconds(3599));

  std::lock_guard lock(mutex_);
  ASSERT_EQ(forms_.size(), 1u);
  const auto& form = forms_[0];
  EXPECT_EQ(value(form, "grant_type"), "authorization_code");
  EXPECT_EQ(value(form, "code"), "4/code");
  EXPECT_EQ(value(form, "redirect_uri"), "http://127.0.0.1:9004");
  EXPECT_EQ(value(form, "client_id"), "client.apps.example");
  EXPECT_EQ(value(form, "client_secret"), "the-secret");
  EXPECT_EQ(value(form, "code_verifier"), "verifier-123");
  EXPECT_EQ(value(form, "refresh_token"), "<absent>");
  EXPECT_EQ(content_types_[0], "application/x-www-form-urlencoded");
}

TEST_F(OAuthClientTest, ARefreshSendsTheRefreshTokenAndMayKeepTheOldOne) {
  answer_body_ = R"({"access_token":"ya29.new","expires_in":3599,"token_type":"Bearer"})";
  std::promise<Outcome> promise;
  client().refresh("1//refresh", "client.apps.example", "", capture(promise));
  const Outcome outcome = wait(promise);
  ASSERT_TRUE(outcome.response);
  {
    std::lock_guard lock(mutex_);
    EXPECT_EQ(value(forms_[0], "grant_type"), "refresh_token");
    EXPECT_EQ(value(forms_[0], "refresh_token"), "1//refresh");
    EXPECT_EQ(value(forms_[0], "client_secret"), "<absent>");  // none set: none sent
    EXPECT_EQ(value(forms_[0], "code"), "<absent>");
  }
  // The answer carries no refresh token: the state keeps the one it had.
  AuthState state;
  state.last_token_response.access_token = "ya29.old";
  state.last_token_response.refresh_token = "1//refresh";
  state.update(*outcome.response);
  EXPECT_EQ(state.access_token(), "ya29.new");
  EXPECT_EQ(state.refresh_token(), "1//refresh");
  EXPECT_FALSE(state.needs_refresh(std::chrono::system_clock::now(), std::chrono::seconds(60)));
  EXPECT_TRUE(state.needs_refresh(std::chrono::system_clock::now() + std::chrono::hours(2), std::chrono::seconds(60)));
}

TEST_F(OAuthClientTest, AnswersThatAreNotTokens) {
  struct Case {
    long status;
    std::string body;
    OAuthError::Kind kind;
    std::string error;
    std::string description;
  } cases[] = {
      {400, R"({"error":"invalid_grant","error_description":"Bad Request"})", OAuthError::Kind::server, "invalid_grant",
       "Bad Request"},
      {401, R"({"error":"invalid_client","error_description":"The OAuth client was not found."})",
       OAuthError::Kind::server, "invalid_client", "The OAuth client was not found."},
      {503, R"({"error":{"code":503,"message":"Backend Error","status":"UNAVAILABLE"}})", OAuthError::Kind::server,
       "UNAVAILABLE", "Backend Error"},
      {500, "<html>oops</html>", OAuthError::Kind::server, "", ""},
      {200, R"({"token_type":"Bearer"})", OAuthError::Kind::invalid_answer, "", "no access token"},
      {200, "not json", OAuthError::Kind::invalid_answer, "", "not JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    const auto outcome = OAuthClient::read_answer(c.status, c.body, std::chrono::system_clock::now());
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, c.kind);
    EXPECT_EQ(outcome.error->http_status, c.status);
    EXPECT_EQ(outcome.error->error, c.error);
    EXPECT_EQ(outcome.error->description, c.description);
  }
  EXPECT_TRUE(OAuthClient::read_answer(400, R"({"error":"invalid_grant"})", {}).error->is_invalid_grant());
}

// A token goes into an Authorization header (and the IMAP login): one that could end the header
// line or smuggle bytes into it is refused when the answer is read.
TEST(OAuthAnswer, TokensWithControlCharactersAreRefused) {
  const std::string bodies[] = {
      R"({"access_token":"ya29.a\r\nX-Injected: 1","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\nb","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\rb","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\tb","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\u0000b","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\u0001b","token_type":"Bearer"})",
      R"({"access_token":"ya29.a\u007fb","token_type":"Bearer"})",
      R"({"access_token":"ya29.ok","refresh_token":"1//r\r\nx","token_type":"Bearer"})",
      R"({"access_token":"ya29.ok","id_token":"a.b\n.c","token_type":"Bearer"})",
      R"({"access_token":"ya29.ok","token_type":"Bearer\r\nX-Injected: 1"})",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    const auto outcome = OAuthClient::read_answer(200, body, std::chrono::system_clock::now());
    EXPECT_FALSE(outcome.response);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->kind, OAuthError::Kind::invalid_answer);
    EXPECT_EQ(outcome.error->text().find("ya29"), std::string::npos) << outcome.error->text();
  }
  EXPECT_TRUE(OAuthClient::read_answer(200, R"({"access_token":"ya29.a-b_c.d~e+f/g=","token_type":"Bearer"})", {}).response);
}

TEST_F(OAuthClientTest, FailuresNameTheProblemButNoSecret) {
  answer_status_ = 400;
  answer_body_ = R"({"error":"invalid_grant","error_description":"Malformed auth code."})";
  std::promise<Outcome> rejected;
  client().exchange_code("4/secret-code", "http://127.0.0.1:9004", "client", "the-client-secret", "the-verifier",
                         capture(rejected));
  const Outcome outcome = wait(rejected);
  ASSERT_TRUE(outcome.error);
  const std::string text = outcome.error->text();
  EXPECT_NE(text.find("400"), std::string::npos);
  EXPECT_NE(text.find("invalid_grant"), std::string::npos);
  for (const char* secret : {"4/secret-code", "the-client-secret", "the-verifier"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }

  // Nobody listening: a transport error.
  std::promise<Outcome> unreachable;
  OAuthClientSettings nowhere;
  nowhere.token_endpoint = "http://127.0.0.1:" + std::to_string(nova::test::closed_loopback_port()) + "/token";
  OAuthClient(nowhere).refresh("1//refresh", "client", "the-client-secret", capture(unreachable));
  const Outcome lost = wait(unreachable);
  ASSERT_TRUE(lost.error);
  EXPECT_EQ(lost.error->kind, OAuthError::Kind::transport);
  EXPECT_EQ(lost.error->text().find("the-client-secret"), std::string::npos);
}

TEST_F(OAuthClientTest, ARedirectingTokenEndpointIsNotFollowed) {
  std::promise<Outcome> promise;
  client(nullptr, "/moved").exchange_code("4/code", "http://127.0.0.1:9004", "client", "the-secret", "", capture(promise));
  const Outcome outcome = wait(promise);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->http_status, 307);
  std::lock_guard lock(mutex_);
  EXPECT_TRUE(forms_.empty());  // the form (with the secret) went nowhere else
}

}  // namespace
