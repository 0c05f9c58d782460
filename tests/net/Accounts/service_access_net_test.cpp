// An account's Gmail and Calendar services against google-fake: one service per account and
// kind, completions on the account's callback queues, one token refresh however many calls and
// copies need it, paging parameters, and the URL fetches with their credential rule.
#include "Accounts/Google/VLMFetchProfileGmailOperation.h"
#include "Accounts/Google/VLMFetchUserInfoGmailOperation.h"
#include "AccountNetTest.h"
#include "Core/Errors/VLMErrorEnums.h"
#include "support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace nova::test;
using nova::google::BatchQuery;
using nova::google::BatchResult;
using nova::google::Query;
using nlohmann::json;

namespace {

class ServiceAccessNetTest : public AccountNetTest {};

Query profile_query() { return Query::get(gmail + "/profile"); }
Query events_query() { return Query::get("/calendar/v3/calendars/primary/events", {{"maxResults", "5"}}); }

class SkippingQuery : public VLMQueryServiceConnGmailOperation {
 public:
  nova::google::ServiceQuery build_query() override { throw VLMError(gmail_error::skip_execute_query); }
};

// A URL operation that reads its body as JSON whatever it is.
class JsonUrlOperation : public VLMUrlServiceConnGmailOperation {
 public:
  VLMValue decode_data(const std::string& data) override { return decode_json(data); }
};

}  // namespace

TEST_F(ServiceAccessNetTest, QueriesOfBothServicesCompleteOnTheAccountsOwnQueues) {
  auto shadow = signed_in_shadow(alice_mail);
  auto gmail_op = query_op(shadow, profile_query());
  auto calendar_op = query_op(shadow, events_query(), true);
  run(std::vector{gmail_op, calendar_op});
  ASSERT_FALSE(gmail_op->error()) << gmail_op->error()->text();
  ASSERT_FALSE(calendar_op->error()) << calendar_op->error()->text();
  EXPECT_EQ(json::parse(*gmail_op->result().get<std::string>()).at("emailAddress"), alice_mail);
  EXPECT_TRUE(json::parse(*calendar_op->result().get<std::string>()).contains("items"));
  EXPECT_EQ(gmail_op->completion_queue, alice_mail + "_gmail");
  EXPECT_EQ(calendar_op->completion_queue, alice_mail + "_calendar");
  ASSERT_TRUE(gmail_op->start_date);
  EXPECT_NE(shadow->gmail_service_fetcher.load(), shadow->calendar_service_fetcher.load());
}

TEST_F(ServiceAccessNetTest, OneTokenRefreshServesEveryConcurrentCallAndCopy) {
  struct Case {
    const char* name;
    bool expired_on_the_client;  // else the client still believes in its token and meets 401s
  };
  for (const Case& c : {Case{"known to be expired", true}, Case{"refused by the server", false}}) {
    SCOPED_TRACE(c.name);
    client().control("DELETE", "/_fake/requests");
    const auto state = issued_state(alice_mail, c.expired_on_the_client ? 0 : 3599);
    if (!c.expired_on_the_client) client().control("POST", "/_fake/tokens/expire", {{"account", alice_mail}});
    const auto token_data = stored_authorization(state, alice_mail);
    auto shadow = shadow_of(alice_mail, token_data, std::string("zguid-") + c.name);
    // In Nova the account's services keep its authorization while the account is open, and the
    // IDLE copies join it. Here the services are only made once the queue runs the first query,
    // which may be after the copies below have refreshed and let go: one copy held for the whole
    // case stands in for the open account, so that every call and copy meets the same grant.
    const auto account_authorization = VLMGoogleAuthorizationArchive::unarchive(token_data);

    // Ten Gmail and Calendar queries, and three copies of the stored authorization that the
    // IDLE session would unarchive, all at once.
    std::vector<std::shared_ptr<RecordingQueryOperation>> ops;
    for (int i = 0; i < 10; ++i) ops.push_back(query_op(shadow, i % 3 == 2 ? events_query() : profile_query(), i % 3 == 2));
    // An IDLE copy whose token the IMAP server refused says so and asks again, as the session
    // does before its next connection.
    std::vector<std::promise<std::optional<std::string>>> idle(3);
    std::vector<std::thread> idle_threads;
    const std::string stored_token = state.access_token();
    for (auto& promise : idle) {
      idle_threads.emplace_back([&token_data, &promise, stored_token] {
        auto copy = VLMGoogleAuthorizationArchive::unarchive(token_data);
        copy->access_token([&promise, copy, stored_token](std::optional<std::string> token, auto) {
          if (token != stored_token) {
            promise.set_value(token);
            return;
          }
          copy->token_rejected(*token);
          copy->access_token([&promise](std::optional<std::string> fresh, auto) { promise.set_value(fresh); });
        });
      });
    }
    run(ops);
    for (auto& thread : idle_threads) thread.join();

    for (const auto& op : ops) EXPECT_FALSE(op->error()) << op->error()->text();
    std::set<std::string> idle_tokens;
    for (auto& promise : idle) {
      auto token = promise.get_future().get();
      ASSERT_TRUE(token);
      idle_tokens.insert(*token);
    }
    EXPECT_EQ(idle_tokens.size(), 1u);
    EXPECT_NE(*idle_tokens.begin(), state.access_token());
    EXPECT_EQ(count_requests("oauth2.token"), 1);
    VLMGoogleServiceTables::remove_account(alice_mail);
  }
}

TEST_F(ServiceAccessNetTest, ListQueriesGetThePageFieldsAndOtherQueriesStayAsBuilt) {
  auto shadow = signed_in_shadow(alice_mail);
  auto first = query_op(shadow, Query::get(gmail + "/messages"));
  auto small = query_op(shadow, Query::get(gmail + "/threads", {{"maxResults", "1"}, {"pageToken", "stale"}}));
  small->gmail_max_results = 2;
  run(std::vector{first, small});
  ASSERT_FALSE(first->error()) << first->error()->text();
  ASSERT_FALSE(small->error()) << small->error()->text();
  const std::string next = json::parse(*small->result().get<std::string>()).at("nextPageToken");
  auto second = query_op(shadow, Query::get(gmail + "/threads"));
  second->gmail_max_results = 2;
  second->page_token = next;
  BatchQuery batch;
  batch.parts.push_back({"item-1", Query::get(gmail + "/messages", {{"maxResults", "3"}})});
  auto batched = query_op(shadow, batch);
  run(std::vector{second, batched});
  ASSERT_FALSE(second->error()) << second->error()->text();

  // The two calls of each run go out side by side, so the log's order is not the calls' order.
  std::multiset<std::string> lists;
  for (const auto& request : requests()) {
    const std::string method = request.value("api_method", "");
    if (method == "gmail.users.messages.list" || method == "gmail.users.threads.list") {
      lists.insert(method + " " + request.at("params").dump());
    }
  }
  const std::multiset<std::string> expected = {
      "gmail.users.messages.list " + json::parse(R"({"maxResults":["40"]})").dump(),  // the first page, 40 by default
      "gmail.users.threads.list " + json::parse(R"({"maxResults":["2"]})").dump(),    // a stale token removed
      "gmail.users.threads.list " + json{{"maxResults", {"2"}}, {"pageToken", {next}}}.dump(),
      "gmail.users.messages.list " + json::parse(R"({"maxResults":["3"]})").dump(),   // the batch part as built
  };
  EXPECT_EQ(lists, expected);
  const std::optional<BatchResult> result = batched->result().as<BatchResult>();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->successes.size(), 1u);
}

TEST_F(ServiceAccessNetTest, NothingToSendAndNoQueryAreToldApart) {
  auto shadow = signed_in_shadow(alice_mail);
  auto skipping = std::make_shared<SkippingQuery>();
  skipping->account_shadow = shadow;
  auto missing = std::make_shared<VLMQueryServiceConnGmailOperation>();
  missing->account_shadow = shadow;
  missing->log_error = false;
  run(std::vector<std::shared_ptr<VLMQueryServiceConnGmailOperation>>{skipping, missing});
  EXPECT_FALSE(skipping->error());
  EXPECT_FALSE(skipping->result().has_value());
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(*missing->error(), gmail_error::missing_query);
  EXPECT_EQ(count_requests("gmail.users.getProfile") + count_requests("batch"), 0);
}

TEST_F(ServiceAccessNetTest, AQueryFailureIsTheOperationsErrorAndACancelEndsWithoutOne) {
  auto shadow = signed_in_shadow(alice_mail);
  auto missing = query_op(shadow, Query::get(gmail + "/threads/ffffffffffff"));
  missing->log_error = false;
  run(std::vector{missing});
  ASSERT_TRUE(missing->error());
  EXPECT_EQ(missing->error()->code(), 404);

  client().control("POST", "/_fake/faults", {{"path", gmail + "/labels"}, {"action", "delay"}, {"delay_ms", 1500}});
  auto slow = query_op(shadow, Query::get(gmail + "/labels"));
  queue_.add_operation(slow);
  while (!slow->ticket()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  slow->cancel();
  queue_.wait_until_all_operations_are_finished();
  EXPECT_TRUE(slow->is_cancelled());
  EXPECT_FALSE(slow->error());
  EXPECT_TRUE(slow->completion_queue.empty());  // the cancelled answer never reached the operation
}

TEST_F(ServiceAccessNetTest, ProfileAndUserInfoWorkWithTheSignInsOwnFetcherService) {
  auto authorization = VLMGoogleAuthorizationArchive::make(issued_state(alice_mail), {});
  auto service = VLMServiceFetcherGmailOperation::make_fetcher_service(authorization);
  auto profile = std::make_shared<VLMFetchProfileGmailOperation>();
  profile->fetcher_service = service;
  auto user_info = std::make_shared<VLMFetchUserInfoGmailOperation>();
  user_info->fetcher_service = service;
  run(std::vector<std::shared_ptr<VLMUrlServiceConnGmailOperation>>{profile, user_info});
  ASSERT_FALSE(profile->error()) << profile->error()->text();
  ASSERT_FALSE(user_info->error()) << user_info->error()->text();
  EXPECT_EQ(profile->result().get<json>()->at("emailAddress"), alice_mail);
  EXPECT_EQ(user_info->result().get<json>()->at("email"), alice_mail);

  // The picture the user information names is no JSON: reading it as JSON fails with the
  // reader's error; as bytes it arrives whole.
  auto as_json = std::make_shared<JsonUrlOperation>();
  as_json->fetcher_service = service;
  as_json->url = user_info->result().get<json>()->at("picture").get<std::string>();
  as_json->log_error = false;
  auto as_bytes = std::make_shared<VLMUrlServiceConnGmailOperation>();
  as_bytes->fetcher_service = service;
  as_bytes->url = as_json->url;
  run(std::vector<std::shared_ptr<VLMUrlServiceConnGmailOperation>>{as_json, as_bytes});
  ASSERT_TRUE(as_json->error());
  EXPECT_EQ(as_json->error()->domain(), "json");
  ASSERT_TRUE(as_bytes->result().is<std::string>());
  EXPECT_EQ(as_bytes->result().get<std::string>()->substr(1, 3), "PNG");
}

TEST_F(ServiceAccessNetTest, TheAuthorizationHeaderReachesOnlyGoogle) {
  std::mutex mutex;
  std::vector<std::string> seen;  // "path: Authorization header"
  LoopbackHttpServer elsewhere;
  elsewhere.server().Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex);
    seen.push_back(req.path + ": " + req.get_header_value("Authorization"));
    res.set_content(req.path == "/empty" ? "" : "picture bytes", "image/png");
  });
  elsewhere.start();
  // A host configured as one of Google's that sends its callers elsewhere.
  LoopbackHttpServer redirecting;
  redirecting.server().Get("/m8/feeds/photos/media/moved", [&](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard lock(mutex);
      seen.push_back("google " + req.path + ": " + req.get_header_value("Authorization"));
    }
    res.status = 302;
    res.set_header("Location", elsewhere.url("/photo"));
  });
  redirecting.start();
  auto endpoints = nova::google::GoogleEndpoints::shared();
  endpoints.contacts = "http://127.0.0.1:" + std::to_string(redirecting.port());
  nova::google::GoogleEndpoints::set_shared(endpoints);

  auto shadow = signed_in_shadow(alice_mail);
  std::vector<std::shared_ptr<VLMUrlServiceConnGmailOperation>> ops;
  for (const std::string& url : {elsewhere.url("/picture"), elsewhere.url("/empty"),
                                 endpoints.contacts + "/m8/feeds/photos/media/moved",
                                 process().base_url() + "/picture/unknown-user"}) {
    auto op = std::make_shared<VLMUrlServiceConnGmailOperation>();
    op->account_shadow = shadow;
    op->url = url;
    op->log_error = false;
    ops.push_back(op);
  }
  run(ops);
  EXPECT_EQ(ops[0]->result().as<std::string>(), "picture bytes");
  EXPECT_FALSE(ops[1]->result().has_value());  // an empty body: neither result nor error
  EXPECT_FALSE(ops[1]->error());
  EXPECT_EQ(ops[2]->result().as<std::string>(), "picture bytes");
  {
    std::lock_guard lock(mutex);
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 3),
              (std::vector<std::string>{"/empty: ", "/photo: ", "/picture: "}));
    const std::string google_prefix = "google /m8/feeds/photos/media/moved: Bearer ";
    EXPECT_EQ(seen[3].rfind(google_prefix, 0), 0u) << seen[3];
    EXPECT_GT(seen[3].size(), google_prefix.size());
  }
  // Only the configured origins count: the same host over another scheme or port does not.
  EXPECT_TRUE(nova::google::SessionFetcherService::authorizes(endpoints.contacts + "/m8/feeds/x"));
  EXPECT_FALSE(nova::google::SessionFetcherService::authorizes("https://127.0.0.1:" +
                                                               std::to_string(redirecting.port()) + "/m8/feeds/x"));
  EXPECT_FALSE(nova::google::SessionFetcherService::authorizes(elsewhere.url("/m8/feeds/x")));
  // The fake, a Google host here, got the token.
  bool authorised = false;
  for (const auto& request : requests()) {
    if (request.value("path", "") == "/picture/unknown-user") {
      authorised = request.at("headers").value("Authorization", "") == "Bearer [redacted]";
    }
  }
  EXPECT_TRUE(authorised);
}
