// When a failed Google call is tried again, and after how long: transport errors, 429 and 5xx
// are retried a bounded number of times with exponential backoff and jitter; other 4xx never.
// A call that changes state is retried only when it cannot have reached the server, or on 429
// and 503 (the server says it did not act), so that a mail is never sent twice.
//
// A refusal for going over a rate limit (429, or 403 rateLimitExceeded/userRateLimitExceeded)
// is retried for longer, as the quota comes back by itself: up to max_rate_limited_attempts
// tries in all, after the wait the answer's Retry-After names (capped at max_retry_after), or
// the backoff when it names none.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/GoogleTypes.h"

#include <random>

namespace nova::google {

struct RetryPolicy {
  int max_attempts = 4;  // the first try included
  int max_rate_limited_attempts = 10;
  Duration first_delay = std::chrono::milliseconds(500);
  Duration max_delay = std::chrono::seconds(16);
  // The longest wait a Retry-After may ask for; a longer one is cut to this.
  Duration max_retry_after = std::chrono::minutes(2);
  double jitter = 0.25;  // each backoff delay is varied by up to this share, up or down

  // Whether `error`, met on attempt number `attempt` (1 for the first try), calls for another try.
  bool should_retry(const Query& query, const GoogleError& error, int attempt) const;
  // The wait before attempt `attempt + 1` after `error`: its Retry-After when it has one, else
  // the backoff.
  Duration delay_after(int attempt, const GoogleError& error, std::mt19937& random) const;
  // The backoff alone: first_delay doubled per attempt up to max_delay, with jitter.
  Duration backoff_after(int attempt, std::mt19937& random) const;

  static RetryPolicy none() { return RetryPolicy{.max_attempts = 1, .max_rate_limited_attempts = 1}; }
};

}  // namespace nova::google
