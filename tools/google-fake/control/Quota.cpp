#include "control/Quota.h"

#include "core/Encoding.h"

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
  ApiResponse error = google_error(limit->status, "User-rate limit exceeded.", "userRateLimitExceeded", "usageLimits");
  error.headers.emplace_back("Retry-After", std::to_string(left));
  return error;
}

nlohmann::json Quota::describe() const {
  nlohmann::json limits = nlohmann::json::array();
  for (const auto& [account, limit] : limits_) {
    const auto usage = usage_.find(account);
    limits.push_back({{"account", account},
                      {"units_per_window", limit.units},
                      {"window_seconds", limit.window_s},
                      {"status", limit.status},
                      {"spent", usage == usage_.end() ? 0 : usage->second.spent}});
  }
  return {{"limits", limits}};
}

}  // namespace nova::google_fake
