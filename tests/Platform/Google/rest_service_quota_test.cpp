// The REST service under a rate limit, on a manual clock: waits of Retry-After (seconds, date,
// absent, absurd), a batch trying again only its refused parts, cancellation during a wait, the
// hold a refusal puts on the service's other calls, and the pacing of the quota's bucket.
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/RestService.h"

#include "support/LoopbackHttpServer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

using namespace nova::google;
using namespace std::chrono_literals;
using nova::Duration;

namespace {

bool eventually(const std::function<bool()>& condition) {
  const auto limit = std::chrono::steady_clock::now() + 20s;  // only catches a hang
  while (!condition()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

std::string http_date(std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
  return text;
}

struct Answer {
  int status = 200;
  std::string retry_after;  // empty: no header
};

const char* kRefusal =
    R"({"error":{"code":429,"message":"User-rate limit exceeded.","status":"RESOURCE_EXHAUSTED",)"
    R"("errors":[{"domain":"usageLimits","reason":"userRateLimitExceeded","message":"User-rate limit exceeded."}]}})";

class AllAuthorizer final : public Authorizer {
 public:
  void access_token(TokenHandler handler) override { handler("token", std::nullopt); }
  void token_rejected(const std::string&) override {}
};

class RestServiceQuotaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get(R"(/gmail/v1/users/me/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      answer(req.matches[1], res, false);
    });
    server_.Post("/batch/gmail/v1", [this](const httplib::Request& req, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        batch_bodies_.push_back(req.body);
      }
      std::string body;
      static const std::regex part_id("Content-ID: <([^>]+)>");
      for (std::sregex_iterator it(req.body.begin(), req.body.end(), part_id), end; it != end; ++it) {
        const std::string id = (*it)[1];
        httplib::Response part;
        answer(id, part, true);
        body += "--resp\r\nContent-Type: application/http\r\nContent-ID: <response-" + id + ">\r\n\r\n";
        body += "HTTP/1.1 " + std::to_string(part.status) + " X\r\nContent-Type: application/json\r\n";
        if (part.has_header("Retry-After")) body += "Retry-After: " + part.get_header_value("Retry-After") + "\r\n";
        body += "\r\n" + part.body + "\r\n";
      }
      body += "--resp--\r\n";
      res.set_content(body, "multipart/mixed; boundary=resp");
    });
    loopback_.start();
  }

  // A service on the manual clock; `settings` may change the retry rule or pace it.
  void make_service(std::function<void(RestServiceSettings&)> change = {}) {
    RestServiceSettings settings;
    settings.base_url = loopback_.url("");
    settings.clock = clock_;
    settings.retry.jitter = 0;
    if (change) change(settings);
    service_ = std::make_unique<RestService>(settings, std::make_shared<AllAuthorizer>(),
                                             nova::DispatchQueue::serial("quota_test"));
  }

  // The answers `name` gets, one per request, then 200.
  void script(const std::string& name, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[name].assign(answers.begin(), answers.end());
  }
  int calls(const std::string& name) {
    std::lock_guard lock(mutex_);
    return calls_[name];
  }
  std::vector<std::string> batch_bodies() {
    std::lock_guard lock(mutex_);
    return batch_bodies_;
  }

  std::future<QueryResult> start(const std::string& name, std::shared_ptr<CallTicket>* ticket = nullptr) {
    auto done = std::make_shared<std::promise<QueryResult>>();
    auto answered = std::make_shared<std::atomic<int>>(0);
    auto started = service_->execute(Query::get("/gmail/v1/users/me/" + name), [done, answered](QueryResult result) {
      if (++*answered == 1) done->set_value(std::move(result));
    });
    if (ticket) *ticket = started;
    return done->get_future();
  }
  // Waits until `count` wake-ups are pending on the clock (the calls are waiting).
  void await_waits(std::size_t count) {
    ASSERT_TRUE(eventually([&] { return clock_->pending_count() == count; })) << clock_->pending_count();
  }
  Duration next_wait() const { return clock_->next_deadline() - clock_->now(); }

  std::shared_ptr<nova::ManualClock> clock_ = std::make_shared<nova::ManualClock>();
  std::unique_ptr<RestService> service_;

 private:
  void answer(const std::string& name, httplib::Response& res, bool in_batch) {
    Answer next;
    {
      std::lock_guard lock(mutex_);
      ++calls_[name];
      auto& answers = scripts_[name];
      if (!answers.empty()) {
        next = answers.front();
        answers.pop_front();
      }
    }
    res.status = next.status;
    if (!next.retry_after.empty()) res.set_header("Retry-After", next.retry_after);
    const std::string body = next.status == 200 ? R"({"id":")" + name + R"("})" : kRefusal;
    if (in_batch) {
      res.body = body;
    } else {
      res.set_content(body, "application/json");
    }
  }

  httplib::Server server_;
  nova::test::LoopbackHttpServer loopback_{server_};
  std::mutex mutex_;
  std::map<std::string, std::deque<Answer>> scripts_;
  std::map<std::string, int> calls_;
  std::vector<std::string> batch_bodies_;
};

}  // namespace

TEST_F(RestServiceQuotaTest, ARefusedCallWaitsWhatRetryAfterAsksOnTheServicesClock) {
  struct Case {
    const char* label;
    std::function<std::string()> header;
    Duration at_least, at_most;
  };
  const Case cases[] = {
      {"seconds", [] { return std::string("30"); }, 30s, 30s},
      // The date has whole seconds: the wait is a little under the 20 seconds it names from now.
      {"date", [] { return http_date(std::chrono::system_clock::now() + 20s); }, 18s, 20s},
      {"absent", [] { return std::string(); }, 2s, 2s},  // the backoff's first delay
      {"absurd", [] { return std::string("86400"); }, 90s, 90s},  // cut to the cap
      {"unreadable", [] { return std::string("tomorrow"); }, 2s, 2s},
  };
  make_service([](RestServiceSettings& s) {
    s.retry.first_delay = 2s;
    s.retry.max_retry_after = 90s;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const int before = calls("limited");
    script("limited", {{429, c.header()}});
    auto result = start("limited");
    await_waits(1);
    EXPECT_EQ(calls("limited"), before + 1);
    const Duration wait = next_wait();
    EXPECT_GE(wait, c.at_least);
    EXPECT_LE(wait, c.at_most);
    clock_->advance(wait - 1ms);
    EXPECT_EQ(clock_->pending_count(), 1u) << "not tried again before the wait is over";
    clock_->advance(1ms);
    ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
    const QueryResult answer = result.get();
    EXPECT_TRUE(answer.ok()) << answer.error->description();
    EXPECT_EQ(calls("limited"), before + 2);
  }
}

TEST_F(RestServiceQuotaTest, AfterItsRateLimitedTriesTheRefusalIsDelivered) {
  make_service([](RestServiceSettings& s) { s.retry.max_rate_limited_attempts = 3; });
  script("limited", {{429, "1"}, {429, "1"}, {429, "1"}, {429, "1"}});
  auto result = start("limited");
  for (int wait = 0; wait < 2; ++wait) {
    await_waits(1);
    clock_->advance(1s);
  }
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready);
  const QueryResult answer = result.get();
  ASSERT_TRUE(answer.error);
  EXPECT_EQ(answer.error->http_status, 429);
  EXPECT_TRUE(answer.error->is_rate_limited());
  EXPECT_EQ(calls("limited"), 3);
}

TEST_F(RestServiceQuotaTest, ABatchTriesAgainOnlyItsRefusedPartsAfterTheirWait) {
  make_service();
  script("b", {{429, "5"}});
  script("c", {{429, "3"}});
  std::promise<std::pair<std::optional<BatchResult>, std::optional<GoogleError>>> done;
  service_->execute_batch({{"a", Query::get("/gmail/v1/users/me/a")},
                           {"b", Query::get("/gmail/v1/users/me/b")},
                           {"c", Query::get("/gmail/v1/users/me/c")}},
                          [&](auto result, auto error) { done.set_value({result, error}); });
  await_waits(1);
  EXPECT_EQ(next_wait(), 5s) << "the longest wait its refused parts asked for";
  clock_->advance(5s);
  auto answered = done.get_future();
  ASSERT_EQ(answered.wait_for(20s), std::future_status::ready);
  auto [result, error] = answered.get();
  ASSERT_FALSE(error);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->failures.empty());
  EXPECT_EQ(result->successes.size(), 3u);
  EXPECT_EQ(result->successes.at("b"), R"({"id":"b"})");
  const auto bodies = batch_bodies();
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_THAT(bodies[1], ::testing::HasSubstr("Content-ID: <b>"));
  EXPECT_THAT(bodies[1], ::testing::HasSubstr("Content-ID: <c>"));
  EXPECT_THAT(bodies[1], ::testing::Not(::testing::HasSubstr("Content-ID: <a>")));
  EXPECT_EQ(calls("a"), 1);
}

TEST_F(RestServiceQuotaTest, CancellingDuringTheWaitEndsTheCallAtOnceAndWithdrawsTheWakeUp) {
  make_service();
  script("limited", {{429, "60"}});
  std::shared_ptr<CallTicket> ticket;
  auto result = start("limited", &ticket);
  await_waits(1);
  ticket->cancel();
  ASSERT_EQ(result.wait_for(20s), std::future_status::ready) << "no need to wait the 60 seconds out";
  const QueryResult answer = result.get();
  ASSERT_TRUE(answer.error);
  EXPECT_TRUE(answer.error->is_cancelled());
  EXPECT_EQ(clock_->pending_count(), 0u);
  clock_->advance(60s);
  EXPECT_EQ(calls("limited"), 1);
}

TEST_F(RestServiceQuotaTest, ARateLimitHoldsTheServicesOtherCallsUntilItsWaitEnds) {
  make_service();
  script("limited", {{429, "30"}});
  auto first = start("limited");
  await_waits(1);
  auto second = start("other");
  await_waits(2);
  EXPECT_EQ(calls("other"), 0) << "the account is over its quota: the other call waits too";
  clock_->advance(30s);
  for (auto* result : {&first, &second}) {
    ASSERT_EQ(result->wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(result->get().ok());
  }
  EXPECT_EQ(calls("other"), 1);
  EXPECT_EQ(calls("limited"), 2);
}

TEST_F(RestServiceQuotaTest, PacedCallsGoOutAsTheBucketRefills) {
  make_service([](RestServiceSettings& s) {
    s.pacing = {.units_per_second = 5, .burst_units = 10, .units_of = [](const Query&) { return 5; }};
  });
  auto a = start("a");
  auto b = start("b");
  auto c = start("c");
  for (auto* result : {&a, &b}) ASSERT_EQ(result->wait_for(20s), std::future_status::ready);
  await_waits(1);
  EXPECT_EQ(calls("c"), 0);
  EXPECT_EQ(next_wait(), 1s) << "5 units at 5 a second";
  clock_->advance(1s);
  ASSERT_EQ(c.wait_for(20s), std::future_status::ready);
  EXPECT_TRUE(c.get().ok());

  // A batch costs its parts: its 15 units are more than the burst, so it waits for a full bucket.
  std::promise<void> done;
  service_->execute_batch({{"d", Query::get("/gmail/v1/users/me/d")},
                           {"e", Query::get("/gmail/v1/users/me/e")},
                           {"f", Query::get("/gmail/v1/users/me/f")}},
                          [&](auto, auto) { done.set_value(); });
  await_waits(1);
  EXPECT_EQ(next_wait(), 2s) << "the bucket holds its 10 units after two seconds";
  clock_->advance(2s);
  ASSERT_EQ(done.get_future().wait_for(20s), std::future_status::ready);
  EXPECT_EQ(calls("d"), 1);
}
