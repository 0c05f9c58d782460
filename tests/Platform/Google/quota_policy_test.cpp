// The pieces of the quota handling that need no server: reading Retry-After, the waits and
// bounds of the retry rule for rate-limit refusals, the token bucket, and Gmail's unit costs.
#include "Platform/Google/GmailQuota.h"
#include "Platform/Google/QuotaPacer.h"
#include "Platform/Google/RetryAfter.h"
#include "Platform/Google/RetryPolicy.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace nova::google;
using namespace std::chrono;
using nova::Duration;

namespace {

// 2015-10-21 07:28:00 UTC.
const system_clock::time_point kNow = sys_days{year{2015} / October / 21} + hours(7) + minutes(28);

GoogleError refusal(long status, const std::string& reason, std::optional<Duration> retry_after = std::nullopt) {
  GoogleError error = GoogleError::from_answer(
      status, R"({"error":{"code":)" + std::to_string(status) + R"(,"message":"User-rate limit exceeded.","errors":[{"domain":"usageLimits","reason":")" +
                  reason + R"(","message":"User-rate limit exceeded."}]}})");
  error.retry_after = retry_after;
  return error;
}

}  // namespace

TEST(RetryAfter, ReadsSecondsAndTheThreeDateFormsAndRefusesTheRest) {
  struct Case {
    const char* value;
    std::optional<seconds> wait;
  };
  const Case cases[] = {
      {"120", seconds(120)},
      {"0", seconds(0)},
      {"  7 ", seconds(7)},
      {"Wed, 21 Oct 2015 07:28:30 GMT", seconds(30)},      // IMF-fixdate
      {"Wednesday, 21-Oct-15 07:29:00 GMT", seconds(60)},  // RFC 850
      {"Wed Oct 21 07:30:00 2015", seconds(120)},          // asctime
      {"Wed Oct  1 07:30:00 2015", seconds(0)},            // asctime pads the day; in the past
      {"Tue, 20 Oct 2015 07:28:00 GMT", seconds(0)},       // a past date asks for no wait
      {"", std::nullopt},
      {"soon", std::nullopt},
      {"-5", std::nullopt},
      {"1.5", std::nullopt},
      {"Wed, 32 Oct 2015 07:28:30 GMT", std::nullopt},
      {"Wed, 21 Okt 2015 07:28:30 GMT", std::nullopt},
      {"Wed, 21 Oct 2015 25:28:30 GMT", std::nullopt},
      {"Wed, 21 Oct 2015 07:28:30 CET", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto wait = parse_retry_after(c.value, kNow);
    ASSERT_EQ(wait.has_value(), c.wait.has_value()) << c.value;
    if (wait) EXPECT_EQ(duration_cast<seconds>(*wait), *c.wait) << c.value;
  }
  // An absurd number saturates instead of overflowing; the retry rule caps it.
  const auto huge = parse_retry_after("99999999999999999999999", kNow);
  ASSERT_TRUE(huge);
  EXPECT_GT(*huge, hours(24 * 365));
}

TEST(RetryAfter, GmailsMessageNamesTheEndOfTheLimitWhenNoHeaderDoes) {
  struct Case {
    const char* message;
    std::optional<milliseconds> wait;
  };
  const Case cases[] = {
      {"User-rate limit exceeded.  Retry after 2015-10-21T07:28:42.250Z", milliseconds(42'250)},
      {"User-rate limit exceeded.  Retry after 2015-10-21T07:29:00Z (Forwarding rules)", seconds(60)},
      {"User-rate limit exceeded.  Retry after 2015-10-20T07:29:00.000Z", seconds(0)},
      {"User-rate limit exceeded.", std::nullopt},
      {"User-rate limit exceeded.  Retry after 2015-10-21T07:29:00", std::nullopt},  // no zone: not UTC
      {"User-rate limit exceeded.  Retry after 2015-13-21T07:29:00Z", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto wait = retry_after_in_message(c.message, kNow);
    ASSERT_EQ(wait.has_value(), c.wait.has_value()) << c.message;
    if (wait) EXPECT_EQ(duration_cast<milliseconds>(*wait), *c.wait) << c.message;
  }
  // From an answer: the header wins over the message; only a rate limit's message is read.
  const std::string body =
      R"({"error":{"code":429,"message":"User-rate limit exceeded.  Retry after 2999-01-01T00:00:00.000Z",)"
      R"("errors":[{"domain":"usageLimits","reason":"userRateLimitExceeded"}]}})";
  EXPECT_EQ(GoogleError::from_answer(429, body, "7").retry_after, seconds(7));
  EXPECT_GT(*GoogleError::from_answer(429, body, std::nullopt).retry_after, hours(24));
  EXPECT_FALSE(GoogleError::from_answer(400, R"({"error":{"code":400,"message":"Retry after 2999-01-01T00:00:00Z"}})",
                                        std::nullopt)
                   .retry_after);
}

TEST(RetryPolicy, ARateLimitWaitsWhatRetryAfterAsksUpToTheCapAndBacksOffWithoutIt) {
  RetryPolicy policy;
  policy.jitter = 0;
  std::mt19937 random(1);
  struct Case {
    std::optional<Duration> retry_after;
    int attempt;
    Duration wait;
  };
  const Case cases[] = {
      {seconds(30), 1, seconds(30)},
      {seconds(0), 1, seconds(0)},
      {hours(24), 1, policy.max_retry_after},  // absurd: cut to the cap
      {std::nullopt, 1, milliseconds(500)},    // absent: the backoff
      {std::nullopt, 3, seconds(2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(policy.delay_after(c.attempt, refusal(429, "userRateLimitExceeded", c.retry_after), random), c.wait)
        << c.attempt;
  }
}

TEST(RetryPolicy, RateLimitRefusalsAreRetriedLongerThanOtherFailuresAndDailyLimitsNot) {
  RetryPolicy policy;
  const Query read = Query::get("/gmail/v1/users/me/messages/1");
  const Query send = Query::with_body("POST", "/gmail/v1/users/me/drafts/send", "{}");
  for (const GoogleError& limited :
       {refusal(429, "userRateLimitExceeded"), refusal(403, "userRateLimitExceeded"), refusal(403, "rateLimitExceeded"),
        refusal(429, "")}) {
    EXPECT_TRUE(limited.is_rate_limited()) << limited.description();
    EXPECT_TRUE(policy.should_retry(read, limited, policy.max_attempts)) << limited.description();
    EXPECT_TRUE(policy.should_retry(send, limited, 1)) << "the server did not act: " << limited.description();
    EXPECT_FALSE(policy.should_retry(read, limited, policy.max_rate_limited_attempts)) << limited.description();
  }
  for (const GoogleError& other : {refusal(403, "dailyLimitExceeded"), refusal(403, "forbidden"), refusal(503, "")}) {
    EXPECT_FALSE(other.is_rate_limited()) << other.description();
    EXPECT_FALSE(policy.should_retry(read, other, policy.max_attempts)) << other.description();
  }
  Query once = read;
  once.retry = false;
  EXPECT_FALSE(policy.should_retry(once, refusal(429, "userRateLimitExceeded"), 1));
  EXPECT_FALSE(RetryPolicy::none().should_retry(read, refusal(429, "userRateLimitExceeded"), 1));
}

TEST(QuotaPacer, AFullBucketLetsABurstGoThenPacesAtItsRate) {
  QuotaPacer pacer({.units_per_second = 10, .burst_units = 50});
  const nova::TimePoint t0{hours(1)};
  EXPECT_EQ(pacer.reserve(30, t0), Duration::zero());
  EXPECT_EQ(pacer.reserve(20, t0), Duration::zero());
  EXPECT_EQ(pacer.reserve(10, t0), seconds(1)) << "empty: 10 units take a second";
  EXPECT_EQ(pacer.reserve(5, t0), milliseconds(1500)) << "booked behind the one before";
  // Ten idle seconds refill the bucket, but only to its burst.
  const nova::TimePoint later = t0 + seconds(12);
  EXPECT_EQ(pacer.reserve(50, later), Duration::zero());
  EXPECT_EQ(pacer.reserve(1, later), milliseconds(100));
}

TEST(QuotaPacer, ACallDearerThanTheBurstWaitsForAFullBucketAndLeavesItOwing) {
  QuotaPacer pacer({.units_per_second = 10, .burst_units = 50});
  const nova::TimePoint t0{hours(1)};
  EXPECT_EQ(pacer.reserve(40, t0), Duration::zero());
  EXPECT_EQ(pacer.reserve(100, t0), seconds(4)) << "waits until the bucket holds its 50";
  EXPECT_EQ(pacer.reserve(10, t0), seconds(4) + seconds(6)) << "then 50 owed and 10 more: six seconds";
}

TEST(QuotaPacer, AHoldStopsEveryCallUntilItEndsAndFreeCallsOnlyHonourTheHold) {
  QuotaPacer pacer({.units_per_second = 10, .burst_units = 50});
  const nova::TimePoint t0{hours(1)};
  pacer.hold_until(t0 + seconds(30));
  pacer.hold_until(t0 + seconds(10));  // an earlier end never shortens a hold
  EXPECT_EQ(pacer.reserve(5, t0), seconds(30));
  EXPECT_EQ(pacer.reserve(0, t0), seconds(30));
  EXPECT_EQ(pacer.reserve(0, t0 + seconds(31)), Duration::zero());

  QuotaPacer unpaced;  // no rate: nothing waits but for a hold
  EXPECT_EQ(unpaced.reserve(1'000'000, t0), Duration::zero());
  unpaced.hold_until(t0 + seconds(5));
  EXPECT_EQ(unpaced.reserve(5, t0 + seconds(2)), seconds(3));
}

TEST(GmailQuota, MethodsCostTheUnitsOfGooglesTable) {
  struct Case {
    const char* method;
    const char* path;
    int units;
  };
  const Case cases[] = {
      {"GET", "/gmail/v1/users/me/threads", 10},
      {"GET", "/gmail/v1/users/me/threads/18e0abc", 10},
      {"POST", "/gmail/v1/users/me/threads/18e0abc/modify", 10},
      {"DELETE", "/gmail/v1/users/me/threads/18e0abc", 20},
      {"GET", "/gmail/v1/users/me/messages/18e0abc", 5},
      {"GET", "/gmail/v1/users/alice%40example.org/messages/1/attachments/ANGj", 5},
      {"POST", "/gmail/v1/users/me/messages/batchModify", 50},
      {"POST", "/gmail/v1/users/me/messages/batchDelete", 50},
      {"DELETE", "/gmail/v1/users/me/messages/1", 10},
      {"POST", "/upload/gmail/v1/users/me/messages/send", 100},
      {"POST", "/gmail/v1/users/me/drafts/send", 100},
      {"PUT", "/gmail/v1/users/me/drafts/r1", 15},
      {"POST", "/gmail/v1/users/me/drafts", 10},
      {"GET", "/gmail/v1/users/me/labels/INBOX", 1},
      {"GET", "/gmail/v1/users/me/profile", 1},
      {"GET", "/gmail/v1/users/me/history", 2},
      {"PATCH", "/gmail/v1/users/me/settings/sendAs/a%40b.c", 100},
      {"GET", "/gmail/v1/users/me/somethingNew", 5},  // a method the table lacks
      {"GET", "/calendar/v3/calendars/primary/events", 0},
      {"GET", "/gmail/v1/usersx/me/threads", 0},
  };
  for (const Case& c : cases) {
    Query query = Query::get(c.path);
    query.method = c.method;
    EXPECT_EQ(gmail_quota_units(query), c.units) << c.method << " " << c.path;
  }
  Query paged = Query::get("/gmail/v1/users/me/threads", {{"pageToken", "7"}, {"maxResults", "100"}});
  EXPECT_EQ(gmail_quota_units(paged), 10) << "parameters change nothing";
}

TEST(GmailQuota, PacingStaysUnderTheLimitAndAZeroLimitPacesNothing) {
  const QuotaPacing gmail = gmail_quota_pacing(kGmailUnitsPerMinute);
  EXPECT_DOUBLE_EQ(gmail.units_per_second, 225);
  EXPECT_DOUBLE_EQ(gmail.burst_units, 1000);
  EXPECT_LE(gmail.units_per_second * 60 + gmail.burst_units, kGmailUnitsPerMinute) << "no minute over the limit";
  EXPECT_EQ(gmail.units_of(Query::get("/gmail/v1/users/me/threads")), 10);
  EXPECT_EQ(gmail_quota_pacing(0).units_per_second, 0);
  EXPECT_FALSE(gmail_quota_pacing(0).units_of);
}
