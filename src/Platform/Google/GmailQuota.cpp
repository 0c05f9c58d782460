#include "Platform/Google/GmailQuota.h"

#include <string_view>
#include <vector>

namespace nova::google {
namespace {

struct MethodCost {
  std::string_view method;
  std::string_view pattern;  // below /users/{userId}/; "*" stands for one segment (an id)
  int units;
};

// Literal segments come before the patterns whose "*" would also match them.
constexpr MethodCost kCosts[] = {
    {"GET", "profile", 1},
    {"POST", "watch", 100},
    {"POST", "stop", 50},
    {"GET", "history", 2},
    {"GET", "labels", 1},
    {"POST", "labels", 5},
    {"GET", "labels/*", 1},
    {"PUT", "labels/*", 5},
    {"PATCH", "labels/*", 5},
    {"DELETE", "labels/*", 5},
    {"GET", "messages", 5},
    {"POST", "messages", 25},  // insert
    {"POST", "messages/import", 25},
    {"POST", "messages/send", 100},
    {"POST", "messages/batchModify", 50},
    {"POST", "messages/batchDelete", 50},
    {"GET", "messages/*", 5},
    {"DELETE", "messages/*", 10},
    {"POST", "messages/*/modify", 5},
    {"POST", "messages/*/trash", 5},
    {"POST", "messages/*/untrash", 5},
    {"GET", "messages/*/attachments/*", 5},
    {"GET", "threads", 10},
    {"GET", "threads/*", 10},
    {"DELETE", "threads/*", 20},
    {"POST", "threads/*/modify", 10},
    {"POST", "threads/*/trash", 10},
    {"POST", "threads/*/untrash", 10},
    {"GET", "drafts", 5},
    {"POST", "drafts", 10},
    {"POST", "drafts/send", 100},
    {"GET", "drafts/*", 5},
    {"PUT", "drafts/*", 15},
    {"DELETE", "drafts/*", 10},
    {"GET", "settings/sendAs", 1},
    {"POST", "settings/sendAs", 100},
    {"GET", "settings/sendAs/*", 1},
    {"PUT", "settings/sendAs/*", 100},
    {"PATCH", "settings/sendAs/*", 100},
    {"DELETE", "settings/sendAs/*", 5},
    {"POST", "settings/sendAs/*/verify", 100},
    {"GET", "settings/filters", 1},
    {"POST", "settings/filters", 5},
    {"GET", "settings/filters/*", 1},
    {"DELETE", "settings/filters/*", 5},
    {"GET", "settings/forwardingAddresses", 1},
    {"POST", "settings/forwardingAddresses", 100},
    {"GET", "settings/forwardingAddresses/*", 1},
    {"DELETE", "settings/forwardingAddresses/*", 5},
    {"GET", "settings/delegates", 1},
    {"POST", "settings/delegates", 100},
    {"GET", "settings/delegates/*", 1},
    {"DELETE", "settings/delegates/*", 5},
    {"GET", "settings/autoForwarding", 1},
    {"PUT", "settings/autoForwarding", 5},
    {"GET", "settings/imap", 1},
    {"PUT", "settings/imap", 5},
    {"GET", "settings/pop", 1},
    {"PUT", "settings/pop", 100},
    {"GET", "settings/vacation", 1},
    {"PUT", "settings/vacation", 5},
};

std::vector<std::string_view> segments_of(std::string_view path) {
  std::vector<std::string_view> segments;
  while (!path.empty()) {
    size_t slash = path.find('/');
    if (slash != 0) segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

bool matches(std::string_view pattern, const std::vector<std::string_view>& segments) {
  const std::vector<std::string_view> wanted = segments_of(pattern);
  if (wanted.size() != segments.size()) return false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (wanted[i] != "*" && wanted[i] != segments[i]) return false;
  }
  return true;
}

}  // namespace

int gmail_quota_units(const Query& query) {
  std::string_view path = query.path;
  path = path.substr(0, path.find('?'));
  for (std::string_view prefix : {"/gmail/v1/users/", "/upload/gmail/v1/users/"}) {
    if (path.substr(0, prefix.size()) != prefix) continue;
    path.remove_prefix(prefix.size());
    const size_t user_end = path.find('/');  // past the user id ("me")
    const std::vector<std::string_view> segments =
        segments_of(user_end == std::string_view::npos ? std::string_view() : path.substr(user_end + 1));
    for (const MethodCost& cost : kCosts) {
      if (cost.method == query.method && matches(cost.pattern, segments)) return cost.units;
    }
    return 5;
  }
  return 0;
}

QuotaPacing gmail_quota_pacing(int units_per_minute) {
  QuotaPacing pacing;
  if (units_per_minute <= 0) return pacing;
  pacing.units_per_second = 0.9 * units_per_minute / 60.0;
  pacing.burst_units = units_per_minute / 15.0;
  pacing.units_of = gmail_quota_units;
  return pacing;
}

}  // namespace nova::google
