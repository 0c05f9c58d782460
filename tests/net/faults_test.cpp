// Fault rules, the quota and the request log: they apply, and then they lapse.
#include "Platform/Google/RetryAfter.h"
#include "support/FakeTest.h"

using namespace nova::test;
using nlohmann::json;

namespace {

class FaultTest : public FakeTest {
 protected:
  int add_rule(const json& rule) { return client().control("POST", "/_fake/faults", rule)["id"]; }
};

TEST_F(FaultTest, AStatusRuleAppliesForItsCountThenLapses) {
  add_rule({{"method", "GET"}, {"path", "/gmail/v1/users/me/labels*"}, {"status", 503}, {"count", 2}});
  for (int i = 0; i < 2; ++i) {
    const Reply reply = client().get(gmail + "/labels", token());
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.json["error"]["errors"][0]["reason"], "backendError");
  }
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 200);
  EXPECT_EQ(client().get(gmail + "/profile", token()).status, 200) << "other paths were never matched";
  const json rules = client().control("GET", "/_fake/faults")["rules"];
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0]["hits"], 2);
  EXPECT_EQ(rules[0]["count"], 0);
}

TEST_F(FaultTest, ASkippingRuleLetsTheFirstCallsThrough) {
  add_rule({{"method", "GET"}, {"path", "/gmail/v1/users/me/labels"}, {"status", 500}, {"count", 1}, {"skip", 2}});
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 200);
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 200);
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 500);
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 200);
  EXPECT_EQ(client().control("GET", "/_fake/faults")["rules"][0]["skip"], 0);
}

TEST_F(FaultTest, APartRuleFailsOnePartOfABatchOnly) {
  const std::string report = message_id("subject:quarterly");
  const std::string cafe = message_id("subject:café");
  add_rule({{"path", "/gmail/v1/users/me/messages/" + cafe},
            {"scope", "part"},
            {"status", 500},
            {"reason", "backendError"},
            {"count", -1}});
  std::map<std::string, BatchAnswer> answers;
  ASSERT_EQ(client()
                .batch({{"a", "GET", gmail + "/messages/" + report, {}, {}},
                        {"b", "GET", gmail + "/messages/" + cafe, {}, {}}},
                       token(), answers)
                .status,
            200);
  EXPECT_EQ(answers["a"].status, 200);
  EXPECT_EQ(answers["b"].status, 500);
  EXPECT_EQ(client().get(gmail + "/messages/" + cafe, token()).status, 200) << "a part rule leaves direct calls alone";
  client().control("DELETE", "/_fake/faults");
  ASSERT_EQ(client().batch({{"b", "GET", gmail + "/messages/" + cafe, {}, {}}}, token(), answers).status, 200);
  EXPECT_EQ(answers["b"].status, 200);
}

TEST_F(FaultTest, ADroppedConnectionIsATransportErrorOnce) {
  add_rule({{"path", "/gmail/v1/users/me/profile"}, {"action", "drop"}});
  const Reply dropped = client().get(gmail + "/profile", token());
  EXPECT_TRUE(dropped.transport_error || dropped.body.empty()) << dropped.status;
  EXPECT_NE(dropped.status, 200);
  EXPECT_EQ(client().get(gmail + "/profile", token()).status, 200);
}

TEST_F(FaultTest, ADelayedCallStillAnswers) {
  add_rule({{"path", "/gmail/v1/users/me/profile"}, {"action", "delay"}, {"delay_ms", 300}});
  EXPECT_EQ(client().get(gmail + "/profile", token()).status, 200);
  const json rules = client().control("GET", "/_fake/faults")["rules"];
  EXPECT_EQ(rules[0]["hits"], 1);
}

TEST_F(FaultTest, AnExpiredTokenRuleExpiresTheTokenItMeets) {
  add_rule({{"path", "/gmail/v1/*"}, {"action", "expired_token"}});
  const Reply expired = client().get(gmail + "/labels", token());
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.json["error"]["errors"][0]["reason"], "authError");
  EXPECT_EQ(client().get(gmail + "/labels", token()).status, 401) << "the token stays expired: the client must refresh";
  EXPECT_EQ(client().get(gmail + "/labels", client().token_for(alice_mail)).status, 200);
}

TEST_F(FaultTest, QuotaAnswersUserRateLimitExceededUntilTheWindowEnds) {
  for (int status : {429, 403}) {
    SCOPED_TRACE(status);
    client().control("PUT", "/_fake/quota",
                     {{"account", alice_mail}, {"units_per_minute", 12}, {"window_seconds", 60}, {"status", status}});
    EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);  // 5 units
    EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);  // 10
    const Reply limited = client().get(gmail + "/messages", token());   // 15 > 12
    EXPECT_EQ(limited.status, status);
    EXPECT_EQ(limited.json["error"]["errors"][0]["reason"], "userRateLimitExceeded");
    EXPECT_EQ(limited.json["error"]["errors"][0]["domain"], "usageLimits");
    EXPECT_EQ(client().get(gmail + "/labels", token()).status, 200) << "a cheaper call still fits (11)";
    EXPECT_EQ(client().get(gmail + "/labels", client().token_for(bob_mail)).status, 200) << "the quota is per user";
    // The fake's quota time is moved on instead of waited for.
    client().control("POST", "/_fake/quota/elapse", {{"seconds", 30}});
    EXPECT_EQ(client().get(gmail + "/messages", token()).status, status) << "the window is not over yet";
    client().control("POST", "/_fake/quota/elapse", {{"seconds", 30}});
    EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200) << "a new window";
  }
  client().control("DELETE", "/_fake/quota");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);
}

TEST_F(FaultTest, TheQuotaWindowRollsUnitsComeBackAsTheCallsThatSpentThemAgeOut) {
  client().control("PUT", "/_fake/quota", {{"account", alice_mail}, {"units_per_minute", 12}});
  EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);  // 5 units at 0 s
  client().control("POST", "/_fake/quota/elapse", {{"seconds", 30}});
  EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);  // 5 at 30 s: 10 within the minute
  const Reply limited = client().get(gmail + "/messages", token());
  ASSERT_EQ(limited.status, 429);
  EXPECT_EQ(limited.header("Retry-After"), "") << "Gmail names the time in its message only";
  // The call fits once the spending at 0 s is a minute old: 30 s from now.
  const std::string message = limited.json["error"]["message"];
  const std::string stamp = message.substr(message.rfind(' ') + 1);
  const auto wait = nova::google::retry_after_in_message(message, std::chrono::system_clock::now());
  ASSERT_TRUE(wait) << message;
  EXPECT_GT(*wait, std::chrono::seconds(20)) << stamp << " (less the moments the calls took)";
  EXPECT_LE(*wait, std::chrono::seconds(30)) << stamp;

  client().control("POST", "/_fake/quota/elapse", {{"seconds", 30}});
  EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200) << "the first 5 units aged out";
  EXPECT_EQ(client().get(gmail + "/messages", token()).status, 429)
      << "the 5 spent at 30 s are still in the window: a fixed window would have started afresh";
  EXPECT_EQ(client().control("GET", "/_fake/quota").at("limits")[0]["spent"], 10);
  client().control("DELETE", "/_fake/quota");
}

TEST_F(FaultTest, TheQuotaStateShowsWhatEachUserSpentAndTheRefusalNamesTheWindowsEnd) {
  client().control("PUT", "/_fake/quota", {{"units_per_minute", 12}});  // every user
  EXPECT_EQ(client().get(gmail + "/messages", token()).status, 200);     // alice: 5 units
  EXPECT_EQ(client().get(gmail + "/labels", client().token_for(bob_mail)).status, 200);  // bob: 1
  const json limits = client().control("GET", "/_fake/quota").at("limits");
  ASSERT_EQ(limits.size(), 1u);
  EXPECT_EQ(limits[0]["account"], "");
  EXPECT_EQ(limits[0]["accounts"], json({{alice_mail, 5}, {bob_mail, 1}}));
  EXPECT_EQ(limits[0]["spent"], 5) << "the most any user spent";

  client().get(gmail + "/messages", token());  // 10
  const Reply limited = client().get(gmail + "/messages", token());
  ASSERT_EQ(limited.status, 429);
  const std::string message = limited.json["error"]["message"];
  EXPECT_EQ(message.rfind("User-rate limit exceeded.  Retry after 20", 0), 0u) << message;
  EXPECT_EQ(message.back(), 'Z') << message;
  client().control("POST", "/_fake/quota/elapse", {{"seconds", 60}});
  EXPECT_EQ(client().control("GET", "/_fake/quota").at("limits")[0]["accounts"][alice_mail], 0)
      << "a window that ended has spent nothing";
  client().control("DELETE", "/_fake/quota");
}

TEST_F(FaultTest, TheRequestLogKeepsNoSecrets) {
  client().control("DELETE", "/_fake/requests");
  client().get(gmail + "/labels", token());
  client().get(gmail + "/profile?access_token=" + token());
  client().post_form("/oauth2/v4/token",
                     {{"grant_type", "refresh_token"}, {"refresh_token", "1//secret"}, {"client_id", "c"}});
  const Reply log = client().get("/_fake/requests");
  EXPECT_EQ(log.body.find(token()), std::string::npos) << "no token anywhere in the log";
  EXPECT_EQ(log.body.find("1//secret"), std::string::npos);
  const json requests = log.json["requests"];
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["headers"]["Authorization"], "Bearer [redacted]");
  EXPECT_EQ(requests[0]["api_method"], "gmail.users.labels.list");
  EXPECT_EQ(requests[0]["account"], alice_mail);
  EXPECT_EQ(requests[0]["status"], 200);
  EXPECT_EQ(requests[1]["params"]["access_token"][0], "[redacted]");
  EXPECT_EQ(requests[2]["path"], "/oauth2/v4/token");

  const int last = requests[2]["seq"];
  client().get(gmail + "/labels", token());
  EXPECT_EQ(client().get("/_fake/requests?since=" + std::to_string(last)).json["requests"].size(), 1u);
}

TEST_F(FaultTest, BadControlRequestsAreRefused) {
  EXPECT_EQ(client().send("POST", "/_fake/faults", R"({"action": "explode"})", "application/json").status, 400);
  EXPECT_EQ(client().send("POST", "/_fake/faults", R"({"status": 503, "count": 0})", "application/json").status, 400);
  EXPECT_EQ(
      client().send("PUT", "/_fake/quota", R"({"units_per_minute": 5, "status": 500})", "application/json").status,
      400);
  EXPECT_EQ(client().send("POST", "/_fake/quota/elapse", R"({"seconds": 0})", "application/json").status, 400);
  EXPECT_EQ(client().send("POST", "/_fake/tokens", R"({"account": "nobody@example.org"})", "application/json").status,
            404);
  EXPECT_EQ(client().send("POST", "/_fake/seed", R"({"dir": "/nonexistent"})", "application/json").status, 400);
  EXPECT_EQ(client().del("/_fake/faults/99").status, 404);
}

}  // namespace
