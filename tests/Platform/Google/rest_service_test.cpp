#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/RestService.h"

#include "support/LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

using namespace nova::google;
using namespace std::chrono_literals;

namespace {

// Hands out "token-1", then "token-2" once the first was refused.
class CountingAuthorizer final : public Authorizer {
 public:
  void access_token(TokenHandler handler) override { handler("token-" + std::to_string(generation_.load()), std::nullopt); }
  void token_rejected(const std::string&) override {
    ++generation_;
    ++rejections;
  }
  std::atomic<int> rejections{0};

 private:
  std::atomic<int> generation_{1};
};

class RestServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/flaky", [this](const httplib::Request&, httplib::Response& res) {
      if (++flaky_calls_ == 1) {
        res.status = 503;
        res.set_content(R"({"error":{"code":503,"message":"Backend Error","status":"UNAVAILABLE"}})", "application/json");
      } else {
        res.set_content(R"({"ok":true})", "application/json");
      }
    });
    server_.Get("/missing", [this](const httplib::Request&, httplib::Response& res) {
      ++missing_calls_;
      res.status = 404;
      res.set_content(R"({"error":{"code":404,"message":"Not Found","status":"NOT_FOUND"}})", "application/json");
    });
    server_.Get("/private", [](const httplib::Request& req, httplib::Response& res) {
      if (req.get_header_value("Authorization") != "Bearer token-2") {
        res.status = 401;
        res.set_content(R"({"error":{"code":401,"message":"Invalid Credentials","status":"UNAUTHENTICATED"}})",
                        "application/json");
        return;
      }
      res.set_content(R"({"secret":"data"})", "application/json");
    });
    server_.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(1500ms);
      res.set_content("{}", "application/json");
    });
    server_.Post("/batch/gmail/v1", [this](const httplib::Request& req, httplib::Response& res) {
      last_batch_body_ = req.body;
      // Answer in reverse order; the second part fails.
      std::string body;
      for (const char* id : {"b", "a"}) {
        body += "--resp\r\nContent-Type: application/http\r\nContent-ID: <response-" + std::string(id) + ">\r\n\r\n";
        if (std::string(id) == "b") {
          body += "HTTP/1.1 404 Not Found\r\n\r\n{\"error\":{\"code\":404,\"message\":\"gone\"}}\r\n";
        } else {
          body += "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"id\":\"a\"}\r\n";
        }
      }
      body += "--resp--\r\n";
      res.set_content(body, "multipart/mixed; boundary=resp");
    });
    loopback_.start();

    RestServiceSettings settings;
    settings.base_url = loopback_.url("");
    settings.retry.first_delay = 1ms;
    service_ = std::make_unique<RestService>(settings, authorizer_, nova::DispatchQueue::serial("test_gmail"));
  }

  QueryResult run(const std::string& path) {
    std::promise<QueryResult> done;
    service_->execute(Query::get(path), [&](QueryResult result) { done.set_value(std::move(result)); });
    return done.get_future().get();
  }

  httplib::Server server_;
  nova::test::LoopbackHttpServer loopback_{server_};
  std::atomic<int> flaky_calls_{0};
  std::atomic<int> missing_calls_{0};
  std::string last_batch_body_;
  std::shared_ptr<CountingAuthorizer> authorizer_ = std::make_shared<CountingAuthorizer>();
  std::unique_ptr<RestService> service_;
};

}  // namespace

TEST_F(RestServiceTest, UnavailableThenSuccessIsRetried) {
  QueryResult result = run("/flaky");
  EXPECT_TRUE(result.ok()) << result.error->description();
  EXPECT_EQ(result.body, R"({"ok":true})");
  EXPECT_EQ(flaky_calls_.load(), 2);
}

TEST_F(RestServiceTest, NotFoundFailsWithTheStatusAndIsNotRetried) {
  QueryResult result = run("/missing");
  ASSERT_TRUE(result.error);
  EXPECT_EQ(result.error->http_status, 404);
  EXPECT_EQ(result.error->status, "NOT_FOUND");
  EXPECT_EQ(missing_calls_.load(), 1);
}

TEST_F(RestServiceTest, RefusedTokenIsReplacedOnce) {
  QueryResult result = run("/private");
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(authorizer_->rejections.load(), 1);
}

TEST_F(RestServiceTest, CancelInFlightEndsWithTheCancelErrorAndNothingAfter) {
  std::atomic<int> calls{0};
  std::promise<QueryResult> done;
  auto ticket = service_->execute(Query::get("/slow"), [&](QueryResult result) {
    if (++calls == 1) done.set_value(std::move(result));
  });
  std::this_thread::sleep_for(100ms);
  ticket->cancel();
  QueryResult result = done.get_future().get();
  ASSERT_TRUE(result.error);
  EXPECT_TRUE(result.error->is_cancelled());
  std::this_thread::sleep_for(1800ms);  // the server's late answer must not reach the caller
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(RestServiceTest, BatchAnswersOutOfOrderReachTheirParts) {
  std::promise<std::pair<std::optional<BatchResult>, std::optional<GoogleError>>> done;
  service_->execute_batch({{"a", Query::get("/gmail/v1/users/me/threads/a")}, {"b", Query::get("/gmail/v1/users/me/threads/b")}},
                          [&](auto result, auto error) { done.set_value({result, error}); });
  auto [result, error] = done.get_future().get();
  ASSERT_FALSE(error);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->successes.at("a"), R"({"id":"a"})");
  EXPECT_EQ(result->failures.at("b").http_status, 404);
  EXPECT_THAT(last_batch_body_, ::testing::HasSubstr("Content-ID: <a>"));
}

TEST_F(RestServiceTest, OversizedBatchFailsWithoutARequest) {
  std::vector<BatchPart> parts;
  for (int i = 0; i < 101; ++i) parts.push_back({std::to_string(i), Query::get("/x")});
  std::promise<std::optional<GoogleError>> done;
  service_->execute_batch(std::move(parts), [&](auto, auto error) { done.set_value(error); });
  auto error = done.get_future().get();
  ASSERT_TRUE(error);
  EXPECT_TRUE(last_batch_body_.empty());
}
