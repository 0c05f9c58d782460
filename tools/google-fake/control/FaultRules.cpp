#include "control/FaultRules.h"

#include "core/Http.h"

namespace nova::google_fake {

using nlohmann::json;

bool glob_match(const std::string& pattern, const std::string& text) {
  std::size_t p = 0, t = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

namespace {

const char* scope_name(FaultRule::Scope scope) {
  switch (scope) {
    case FaultRule::Scope::call: return "call";
    case FaultRule::Scope::part: return "part";
    default: return "any";
  }
}

const char* action_name(FaultRule::Action action) {
  switch (action) {
    case FaultRule::Action::drop: return "drop";
    case FaultRule::Action::expired_token: return "expired_token";
    case FaultRule::Action::delay: return "delay";
    default: return "status";
  }
}

}  // namespace

FaultRule FaultRules::from_json(const json& body) {
  if (!body.is_object()) throw bad_request("a fault rule is a JSON object");
  FaultRule rule;
  try {
    rule.method = body.value("method", std::string());
    for (char& c : rule.method) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    rule.path = body.value("path", std::string("*"));
    const std::string scope = body.value("scope", std::string("any"));
    if (scope == "any")
      rule.scope = FaultRule::Scope::any;
    else if (scope == "call")
      rule.scope = FaultRule::Scope::call;
    else if (scope == "part")
      rule.scope = FaultRule::Scope::part;
    else
      throw bad_request("scope is any, call or part");
    rule.delay_ms = body.value("delay_ms", 0);
    const std::string action = body.value("action", std::string(body.contains("status") ? "status" : "delay"));
    if (action == "status")
      rule.action = FaultRule::Action::status;
    else if (action == "drop")
      rule.action = FaultRule::Action::drop;
    else if (action == "expired_token")
      rule.action = FaultRule::Action::expired_token;
    else if (action == "delay")
      rule.action = FaultRule::Action::delay;
    else
      throw bad_request("action is status, drop, expired_token or delay");
    rule.status = body.value("status", 503);
    rule.reason = body.value("reason", std::string());
    rule.message = body.value("message", std::string());
    rule.remaining = body.value("count", 1);
    rule.skip = body.value("skip", 0);
  } catch (const json::exception& error) {
    throw bad_request(std::string("bad fault rule: ") + error.what());
  }
  if (rule.status < 100 || rule.status > 599) throw bad_request("status must be an HTTP status");
  if (rule.delay_ms < 0 || rule.delay_ms > 120000) throw bad_request("delay_ms is between 0 and 120000");
  if (rule.skip < 0) throw bad_request("skip is 0 or more");
  if (rule.remaining == 0 || rule.remaining < -1) throw bad_request("count is a positive number, or -1 for every call");
  return rule;
}

json FaultRules::to_json(const FaultRule& rule) {
  return {{"id", rule.id},
          {"method", rule.method},
          {"path", rule.path},
          {"scope", scope_name(rule.scope)},
          {"action", action_name(rule.action)},
          {"status", rule.status},
          {"reason", rule.reason},
          {"message", rule.message},
          {"delay_ms", rule.delay_ms},
          {"count", rule.remaining},
          {"skip", rule.skip},
          {"hits", rule.hits}};
}

int FaultRules::add(FaultRule rule) {
  rule.id = next_id_++;
  rules_.push_back(rule);
  return rule.id;
}

bool FaultRules::remove(int id) {
  for (auto it = rules_.begin(); it != rules_.end(); ++it) {
    if (it->id == id) {
      rules_.erase(it);
      return true;
    }
  }
  return false;
}

std::optional<FaultRule> FaultRules::take(const std::string& method, const std::string& path, bool in_batch) {
  for (auto& rule : rules_) {
    if (rule.remaining == 0) continue;
    if (rule.scope == FaultRule::Scope::call && in_batch) continue;
    if (rule.scope == FaultRule::Scope::part && !in_batch) continue;
    if (!rule.method.empty() && rule.method != method) continue;
    if (!glob_match(rule.path, path)) continue;
    if (rule.skip > 0) {
      --rule.skip;
      continue;
    }
    if (rule.remaining > 0) --rule.remaining;
    ++rule.hits;
    return rule;
  }
  return std::nullopt;
}

json FaultRules::list() const {
  json rules = json::array();
  for (const auto& rule : rules_) rules.push_back(to_json(rule));
  return {{"rules", rules}};
}

}  // namespace nova::google_fake
