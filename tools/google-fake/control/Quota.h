// A per-user quota in Gmail's units over a rolling window: each call spends its method's cost,
// and a call that would take what the user spent within the last `window_s` seconds over the
// limit is refused with userRateLimitExceeded (as 429 or as 403, both of which Google sends),
// spending nothing. Units come back as the calls that spent them age out of the window, so a
// user held to the rate keeps going while a burst is refused until enough of it has aged out.
// The refusal names, as Gmail's does, the moment the call would fit again in its message; like
// Gmail's it carries no Retry-After header.
#pragma once

#include "core/Http.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace nova::google_fake {

class Quota {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  struct Limit {
    int units = 0;
    int window_s = 60;
    int status = 429;  // 429 or 403
  };

  // `account` empty: the limit of every account without a limit of its own.
  void set(const std::string& account, Limit limit);
  void clear();
  // Every call spent so far moves that much into the past, as if the time had passed.
  void elapse(std::chrono::seconds by);
  // Spends the units of one call made at `now`; the error answer when they do not fit.
  std::optional<ApiResponse> spend(const std::string& account, int units,
                                   TimePoint now = std::chrono::steady_clock::now());
  nlohmann::json describe(TimePoint now = std::chrono::steady_clock::now());

 private:
  struct Spend {
    TimePoint at;
    int units = 0;
  };
  struct Usage {
    std::deque<Spend> spends;  // within the window, oldest first
    int spent = 0;             // their sum
  };
  const Limit* limit_for(const std::string& account) const;
  // Drops what aged out of the window ending at `now`.
  static void age(Usage& usage, const Limit& limit, TimePoint now);

  std::map<std::string, Limit> limits_;  // by lower-case account, "" for the default
  std::map<std::string, Usage> usage_;
};

}  // namespace nova::google_fake
