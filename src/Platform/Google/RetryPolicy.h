// When a failed Google call is tried again, and after how long: transport errors, 429 and 5xx
// are retried a bounded number of times with exponential backoff and jitter; other 4xx never.
// A call that changes state is retried only when it cannot have reached the server, or on 429
// and 503 (the server says it did not act), so that a mail is never sent twice.
#pragma once

#include "Platform/Dispatch/Clock.h"
#include "Platform/Google/GoogleTypes.h"

#include <random>

namespace nova::google {

struct RetryPolicy {
  int max_attempts = 4;  // the first try included
  Duration first_delay = std::chrono::milliseconds(500);
  Duration max_delay = std::chrono::seconds(16);
  double jitter = 0.25;  // each delay is varied by up to this share, up or down

  // Whether `error`, met on attempt number `attempt` (1 for the first try), calls for another try.
  bool should_retry(const Query& query, const GoogleError& error, int attempt) const;
  // The wait before attempt `attempt + 1`.
  Duration delay_after(int attempt, std::mt19937& random) const;

  static RetryPolicy none() { return RetryPolicy{.max_attempts = 1}; }
};

}  // namespace nova::google
