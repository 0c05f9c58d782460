// Faults that tests ask for: calls matched by method and path pattern (top-level calls, batch
// parts, or both) answer with an error status, a delay, a dropped connection or an expired
// token, for a given number of calls.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace nova::google_fake {

struct FaultRule {
  enum class Scope { any, call, part };
  enum class Action { status, drop, expired_token, delay };

  int id = 0;
  std::string method;      // empty: any
  std::string path = "*";  // glob: "*" any run of characters, "?" one character
  Scope scope = Scope::any;
  Action action = Action::status;
  int status = 503;
  std::string reason;   // the error body's reason; empty: the usual one for the status
  std::string message;  // the error body's message; empty: the reason phrase
  int delay_ms = 0;     // waited before answering, with any action
  int remaining = 1;    // calls left to fault; -1: every call
  int skip = 0;         // matching calls still let through before the rule starts faulting
  int hits = 0;
};

class FaultRules {
 public:
  // Reads a rule from its JSON form (see `to_json`); throws ApiError 400 for a bad one.
  static FaultRule from_json(const nlohmann::json& body);
  static nlohmann::json to_json(const FaultRule& rule);

  int add(FaultRule rule);
  bool remove(int id);
  void clear() { rules_.clear(); }
  // The first live rule for a call, counted as used; nullopt when none applies.
  std::optional<FaultRule> take(const std::string& method, const std::string& path, bool in_batch);
  nlohmann::json list() const;

 private:
  std::vector<FaultRule> rules_;
  int next_id_ = 1;
};

bool glob_match(const std::string& pattern, const std::string& text);

}  // namespace nova::google_fake
