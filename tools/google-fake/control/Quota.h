// A per-user quota in Gmail's units: each call spends its method's cost, and once a user has
// spent the limit within the window, calls answer userRateLimitExceeded (as 429 or as 403,
// both of which Google sends) until the window ends.
#pragma once

#include "core/Http.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace nova::google_fake {

class Quota {
 public:
  struct Limit {
    int units = 0;
    int window_s = 60;
    int status = 429;  // 429 or 403
  };

  // `account` empty: the limit of every account without a limit of its own.
  void set(const std::string& account, Limit limit);
  void clear();
  // The windows running now move on by that much, as if the time had passed.
  void elapse(std::chrono::seconds by);
  // Spends the units of one call; the error answer when the user's quota is spent.
  std::optional<ApiResponse> spend(const std::string& account, int units);
  nlohmann::json describe() const;

 private:
  struct Usage {
    std::optional<std::chrono::steady_clock::time_point> window_start;
    int spent = 0;
  };
  const Limit* limit_for(const std::string& account) const;

  std::map<std::string, Limit> limits_;  // by lower-case account, "" for the default
  std::map<std::string, Usage> usage_;
};

}  // namespace nova::google_fake
