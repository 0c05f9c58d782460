// The Google REST client and the URL operations against the loopback Google service.
#include "Accounts/Url/VLMUrlConnOperation.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Google/RestService.h"
#include "support/FakeProcess.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

using namespace nova::google;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Each test gets its own fake service process with its own request log and fault rules, so counts
// and faults do not leak between tests. `control_` talks to the service's control paths, while
// `service_` is the client under test.
class GoogleClientNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_ = std::make_unique<nova::test::FakeProcess>(nova::test::fixture("google-fake-mailbox"));
    control_ = std::make_unique<httplib::Client>(fake_->host(), fake_->port());
    // The token has to be fetched first, because the authorizer below is built with it. If a check
    // in SetUp fails, the test body does not run.
    auto answer = control_->Post("/_fake/tokens", json{{"account", "alice@example.org"}}.dump(), "application/json");
    ASSERT_TRUE(answer && answer->status == 200);
    token_ = json::parse(answer->body).at("access_token");

    RestServiceSettings settings;
    settings.base_url = fake_->base_url();
    // A short first delay keeps the tests that go through a retry fast.
    settings.retry.first_delay = 5ms;
    service_ = std::make_unique<RestService>(settings, std::make_shared<StaticAuthorizer>(token_),
                                             nova::DispatchQueue::concurrent("alice@example.org_gmail"));
  }

  // Must be called before the query it is meant to disturb. A failed ASSERT leaves only this
  // helper, so the test itself carries on with the failure recorded.
  void add_fault(const json& rule) {
    auto answer = control_->Post("/_fake/faults", rule.dump(), "application/json");
    ASSERT_TRUE(answer && answer->status == 200) << (answer ? answer->body : "no answer");
  }

  // How many calls the service logged for a path (from the moment each arrived), and how many
  // of them it has answered.
  int calls_to(const std::string& path, bool answered_only = false) {
    auto answer = control_->Get("/_fake/requests");
    int count = 0;
    // The parsed log is kept in a named value because the loop walks a reference into it; a
    // temporary could be gone before the first step.
    const json log = json::parse(answer->body);
    for (const auto& request : log.at("requests")) {
      if (request.at("path").get<std::string>() != path) continue;
      // A status of 0 marks a call that has arrived but has no answer yet.
      if (!answered_only || request.at("status").get<int>() != 0) ++count;
    }
    return count;
  }
  int answered(const std::string& path) { return calls_to(path, true); }

  // Polls until `done`; the limit only stops a test that hangs.
  static bool eventually(const std::function<bool()>& done) {
    // The steady clock keeps the limit independent of changes to the system time.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
      if (std::chrono::steady_clock::now() >= give_up) return false;
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }

  // Turns the asynchronous call into a blocking one. The promise lives on this stack frame and is
  // captured by reference, which works because get() waits for the callback. The callback must
  // come once: a second set_value would throw.
  QueryResult run(Query query) {
    std::promise<QueryResult> done;
    service_->execute(std::move(query), [&](QueryResult result) { done.set_value(std::move(result)); });
    return done.get_future().get();
  }

  std::unique_ptr<nova::test::FakeProcess> fake_;
  std::unique_ptr<httplib::Client> control_;
  std::string token_;
  // Declared last and so destroyed first, while the process it talks to still exists.
  std::unique_ptr<RestService> service_;
};

}  // namespace

TEST_F(GoogleClientNetTest, ProfileAnswersAndAnUnknownThreadFailsWithItsStatusOnce) {
  QueryResult profile = run(Query::get("/gmail/v1/users/me/profile"));
  ASSERT_TRUE(profile.ok()) << profile.error->description();
  EXPECT_EQ(json::parse(profile.body).at("emailAddress"), "alice@example.org");

  QueryResult missing = run(Query::get("/gmail/v1/users/me/threads/ffffffffffff", {{"format", "minimal"}}));
  ASSERT_TRUE(missing.error);
  EXPECT_EQ(missing.error->http_status, 404);
  EXPECT_EQ(missing.error->code, 404);
  EXPECT_EQ(calls_to("/gmail/v1/users/me/threads/ffffffffffff"), 1);  // a 404 is not retried
}

TEST_F(GoogleClientNetTest, UnavailableThenSuccessIsRetried) {
  // The count limits the fault to one call: the first attempt gets 503, the second the real
  // profile, which makes two logged calls.
  add_fault({{"path", "/gmail/v1/users/me/profile"}, {"action", "status"}, {"status", 503}, {"count", 1}});
  QueryResult profile = run(Query::get("/gmail/v1/users/me/profile"));
  EXPECT_TRUE(profile.ok());
  EXPECT_EQ(calls_to("/gmail/v1/users/me/profile"), 2);
}

TEST_F(GoogleClientNetTest, CancelledInFlightEndsWithTheCancelErrorAndNothingAfter) {
  // Holding the answer for 1.5 s leaves time to see the call arrive and cancel it before the reply
  // is sent.
  add_fault({{"path", "/gmail/v1/users/me/labels"}, {"action", "delay"}, {"delay_ms", 1500}, {"count", 1}});
  std::atomic<int> calls{0};
  std::promise<QueryResult> done;
  auto ticket = service_->execute(Query::get("/gmail/v1/users/me/labels"), [&](QueryResult result) {
    // Only the first result fulfils the promise, but each call is counted. A second callback then
    // shows up in the final check instead of throwing inside the client.
    if (++calls == 1) done.set_value(std::move(result));
  });
  // In flight: the service has the call and holds its answer.
  ASSERT_TRUE(eventually([&] { return calls_to("/gmail/v1/users/me/labels") == 1; }));
  ticket->cancel();
  QueryResult result = done.get_future().get();
  ASSERT_TRUE(result.error);
  EXPECT_TRUE(result.error->is_cancelled());
  // The held answer goes out after the cancel; it must not reach the callback.
  ASSERT_TRUE(eventually([&] { return answered("/gmail/v1/users/me/labels") == 1; }));
  // Gives the late answer time to travel from the service to the client, where it could wrongly
  // trigger the callback.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(GoogleClientNetTest, BatchAnswersReachTheirPartsWhateverTheirOrder) {
  QueryResult list = run(Query::get("/gmail/v1/users/me/threads", {{"maxResults", "3"}}));
  ASSERT_TRUE(list.ok());
  std::vector<BatchPart> parts;
  const json threads = json::parse(list.body);
  for (const auto& thread : threads.at("threads")) {
    std::string id = thread.at("id");
    // The content ID is built from the thread's own ID, so a body filed under the wrong part is
    // noticed below when its ID is compared with the key.
    parts.push_back({"item-" + id, Query::get("/gmail/v1/users/me/threads/" + id, {{"format", "minimal"}})});
  }
  ASSERT_EQ(parts.size(), 3u);
  // One part that fails must not fail the batch: the overall error stays empty and the 404 is
  // filed under this part alone.
  parts.push_back({"item-unknown", Query::get("/gmail/v1/users/me/threads/ffffffffffff")});

  std::promise<std::pair<std::optional<BatchResult>, std::optional<GoogleError>>> done;
  service_->execute_batch(parts, [&](auto result, auto error) { done.set_value({result, error}); });
  auto [result, error] = done.get_future().get();
  ASSERT_FALSE(error) << error->description();
  ASSERT_EQ(result->successes.size(), 3u);
  for (const auto& [id, body] : result->successes) EXPECT_EQ("item-" + json::parse(body).at("id").get<std::string>(), id);
  EXPECT_EQ(result->failures.at("item-unknown").http_status, 404);
}

TEST_F(GoogleClientNetTest, PlainUrlOperationKeepsAnErrorPageAndTheJsonOneFails) {
  nova::OperationQueue queue("url_net_test");
  auto plain = std::make_shared<VLMUrlConnOperation>();
  // Both operations fetch the same address, so the difference in outcome comes from how each
  // treats the answer.
  plain->url = fake_->base_url() + "/avatar/00000000000000000000000000000000?s=256&d=404";
  auto as_json = std::make_shared<VLMUrlJsonConnOperation>();
  as_json->url = plain->url;
  // The list is typed by the base class so it can hold both kinds, and `true` waits until both
  // have finished before their results are read.
  queue.add_operations(std::vector<std::shared_ptr<VLMUrlConnOperation>>{plain, as_json}, true);
  EXPECT_FALSE(plain->error());
  // For the plain operation an HTTP error status is not a failure: the page text becomes its
  // result. The JSON one reports an error of the "json" domain for the same answer.
  ASSERT_TRUE(plain->result().is<std::string>());
  EXPECT_EQ(*plain->result().get<std::string>(), "Not Found");
  ASSERT_TRUE(as_json->error());
  EXPECT_EQ(as_json->error()->domain(), "json");
}
