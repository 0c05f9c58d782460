#include "control/Quota.h"

#include "core/Encoding.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace nova::google_fake {

namespace {

// A UTC time with milliseconds, as Gmail writes it in its messages.
std::string utc_stamp(std::chrono::system_clock::time_point when) {
  const auto ms = std::chrono::time_point_cast<std::chrono::milliseconds>(when);
  const std::time_t seconds = std::chrono::system_clock::to_time_t(ms);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
  char millis[8];
  std::snprintf(millis, sizeof millis, ".%03dZ", static_cast<int>(ms.time_since_epoch().count() % 1000));
  return std::string(stamp) + millis;
}

}  // namespace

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
    for (Spend& spend : usage.spends) spend.at -= by;
  }
}

const Quota::Limit* Quota::limit_for(const std::string& account) const {
  auto it = limits_.find(ascii_lower(account));
  if (it == limits_.end()) it = limits_.find("");
  return it == limits_.end() ? nullptr : &it->second;
}

void Quota::age(Usage& usage, const Limit& limit, TimePoint now) {
  const auto window = std::chrono::seconds(limit.window_s);
  while (!usage.spends.empty() && now - usage.spends.front().at >= window) {
    usage.spent -= usage.spends.front().units;
    usage.spends.pop_front();
  }
}

std::optional<ApiResponse> Quota::spend(const std::string& account, int units, TimePoint now) {
  const Limit* limit = limit_for(account);
  if (!limit || units <= 0) return std::nullopt;
  Usage& usage = usage_[ascii_lower(account)];
  age(usage, *limit, now);
  if (usage.spent + units <= limit->units) {
    usage.spends.push_back({now, units});
    usage.spent += units;
    return std::nullopt;
  }
  // The call fits once enough of the oldest spending has aged out (a call dearer than the
  // whole limit never fits; it is told to wait for an empty window).
  const auto window = std::chrono::seconds(limit->window_s);
  TimePoint fits = now + window;
  int left = usage.spent;
  for (const Spend& spend : usage.spends) {
    left -= spend.units;
    fits = spend.at + window;
    if (left + units <= limit->units) break;
  }
  const auto end = std::chrono::system_clock::now() +
                   std::chrono::duration_cast<std::chrono::system_clock::duration>(fits - now);
  return google_error(limit->status, "User-rate limit exceeded.  Retry after " + utc_stamp(end),
                      "userRateLimitExceeded", "usageLimits");
}

nlohmann::json Quota::describe(TimePoint now) {
  nlohmann::json limits = nlohmann::json::array();
  for (const auto& [account, limit] : limits_) {
    // The users this limit governs (itself, or for the default every user without a limit of
    // its own) with what each spent within the window; "spent" is the most any of them did.
    nlohmann::json spent_by_account = nlohmann::json::object();
    int most = 0;
    for (auto& [user, usage] : usage_) {
      if (limit_for(user) != &limit) continue;
      age(usage, limit, now);
      spent_by_account[user] = usage.spent;
      most = std::max(most, usage.spent);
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
