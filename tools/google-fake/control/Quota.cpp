#include "control/Quota.h"

#include "core/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace nova::google_fake {

void Quota::set(const std::string& account, Limit limit) {
  limits_[ascii_lower(account)] = limit;
  usage_.clear();
}

void Quota::clear() {
  limits_.clear();
  usage_.clear();
}

void Quota::elapse(std::chrono::seconds by) {
  for (auto& [account, usage] : usage_) {
    if (usage.window_start) *usage.window_start -= by;
  }
}

const Quota::Limit* Quota::limit_for(const std::string& account) const {
  auto it = limits_.find(ascii_lower(account));
  if (it == limits_.end()) it = limits_.find("");
  return it == limits_.end() ? nullptr : &it->second;
}

std::optional<ApiResponse> Quota::spend(const std::string& account, int units) {
  const Limit* limit = limit_for(account);
  if (!limit || units <= 0) return std::nullopt;
  const auto now = std::chrono::steady_clock::now();
  Usage& usage = usage_[ascii_lower(account)];
  const auto window = std::chrono::seconds(limit->window_s);
  if (!usage.window_start || now - *usage.window_start >= window) {
    usage.window_start = now;
    usage.spent = 0;
  }
  if (usage.spent + units <= limit->units) {
    usage.spent += units;
    return std::nullopt;
  }
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(*usage.window_start + window - now).count() + 1;
  // Gmail names the window's end in the message, as a UTC time with milliseconds.
  const auto end = std::chrono::time_point_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                             *usage.window_start + window - now));
  const std::time_t end_seconds = std::chrono::system_clock::to_time_t(end);
  std::tm utc{};
  gmtime_r(&end_seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(end.time_since_epoch().count() % 1000));
  ApiResponse error = google_error(limit->status, std::string("User-rate limit exceeded.  Retry after ") + stamp + millis,
                                   "userRateLimitExceeded", "usageLimits");
  error.headers.emplace_back("Retry-After", std::to_string(left));
  return error;
}

nlohmann::json Quota::describe() const {
  const auto now = std::chrono::steady_clock::now();
  nlohmann::json limits = nlohmann::json::array();
  for (const auto& [account, limit] : limits_) {
    // The users this limit governs (itself, or for the default every user without a limit of
    // its own) with what each spent in its running window; "spent" is the most any of them did.
    nlohmann::json spent_by_account = nlohmann::json::object();
    int most = 0;
    for (const auto& [user, usage] : usage_) {
      if (limit_for(user) != &limit) continue;
      const bool running = usage.window_start && now - *usage.window_start < std::chrono::seconds(limit.window_s);
      const int spent = running ? usage.spent : 0;
      spent_by_account[user] = spent;
      most = std::max(most, spent);
    }
    limits.push_back({{"account", account},
                      {"units_per_window", limit.units},
                      {"window_seconds", limit.window_s},
                      {"status", limit.status},
                      {"spent", most},
                      {"accounts", spent_by_account}});
  }
  return {{"limits", limits}};
}

}  // namespace nova::google_fake
