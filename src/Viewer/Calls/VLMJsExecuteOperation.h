// One call of a page function with one JSON argument, as an operation: it ends when the page has
// answered and `wait` has passed after that answer (on the injectable clock), so that the calls
// of one chain reach the page one after the other, spaced out. The call itself goes through
// `web_view`, which throws nova::web::PageCallError for an argument that cannot be sent and
// hands the page's answer (JSON text or error) to its completion, on any thread.
//
// Without method, parameter or web view the operation fails with data_error.generic_error. A
// call that cannot be sent is logged ("VLMJsExecuteOperation " + the error) and the operation
// ends with neither result nor error. Otherwise it ends with the page's answer as its result
// and the page's error as its error.
#pragma once

#include "Core/Operations/VLMBaseOperation.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nova {
class Clock;
}

class VLMJsExecuteOperation : public VLMBaseOperation {
 public:
  using Answer = std::function<void(std::optional<std::string> json, std::optional<std::string> error)>;
  using PageCall = std::function<void(const std::string& method, const nlohmann::json& parameter, Answer answer)>;

  std::optional<std::string> method;
  std::optional<nlohmann::json> parameter;
  PageCall web_view;
  // How long after the page's answer the operation ends; zero: at once.
  std::chrono::milliseconds wait{0};
  // The clock of the wait (Clock::current() when null).
  std::shared_ptr<nova::Clock> clock;

  void execute() override;

 private:
  void answered(std::optional<std::string> json, std::optional<std::string> error);
};
