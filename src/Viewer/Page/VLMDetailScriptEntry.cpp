/*
 * Turns the JSON text of a page's script message into log lines or a delegate call. The text is
 * parsed first, so the delegate is handed nothing but JSON objects, and no state is kept between
 * calls.
 */
#include "Viewer/Page/VLMDetailScriptEntry.h"

#include "Core/Logging/VLMLog.h"
#include "Viewer/Page/VLMDetailPageDelegate.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace {

std::optional<nlohmann::json> object_body(const std::string& body) {
  try {
    nlohmann::json value = nlohmann::json::parse(body);
    if (value.is_object()) return value;
  } catch (const nlohmann::json::exception&) {
  }
  // Malformed text and valid JSON of another type, such as [1], both end here, so no parse error
  // reaches the caller.
  return std::nullopt;
}

// A value as a log line shows it: a text as it is, anything else as its JSON.
std::string described(const nlohmann::json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

void VLMDetailScriptEntry::receive(const std::string& name, const std::string& body, VLMDetailPageDelegate* delegate) {
  if (name == log_handler) {
    const auto dict = object_body(body);
    if (!dict) {
      log_error("WK log not a dict");
      return;
    }
    if (auto err = dict->find("err"); err != dict->end()) log_error("WK err " + described(*err));
    if (auto log = dict->find("log"); log != dict->end()) log_verbose("WK log " + described(*log));
  } else if (name == command_handler) {
    const auto dict = object_body(body);
    if (!dict) {
      log_error("WK msg not a dict");
      return;
    }
    // The delegate is null once its weak reference has expired; the command is then dropped.
    if (delegate) delegate->handle_page_command(*dict);
  }
}
