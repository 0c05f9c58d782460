// Reading a page script's answer as a Boolean: an evaluation error is logged at error level
// ("js_execute_simple failed " + script + " " + error) and ends there; a value that is not a
// Boolean is dropped; true and false reach the completion.
#pragma once

#include "Core/Logging/VLMLog.h"

#include <functional>
#include <optional>
#include <string>

inline std::function<void(std::optional<std::string>, std::optional<std::string>)> js_result_to_bool(
    const std::string& script, std::function<void(bool)> completion) {
  return [script, completion = std::move(completion)](std::optional<std::string> json, std::optional<std::string> error) {
    if (error) {
      ::log_error("js_execute_simple failed " + script + " " + *error);
      return;
    }
    if (!completion || !json) return;
    if (*json == "true") completion(true);
    else if (*json == "false") completion(false);
  };
}
