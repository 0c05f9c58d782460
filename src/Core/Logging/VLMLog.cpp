#include "Core/Logging/VLMLog.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Singletons/VLMLogger.h"

namespace {

void write_if_enabled(VLMLogFlag flag, std::string_view text) {
  VLMLogger& logger = VLMLogger::shared();
  if ((logger.dynamic_level() & static_cast<int>(flag)) == 0) return;
  logger.write(static_cast<int>(flag), text);
}

// An attribute's text as the events log keeps it: masked on its own and as "key=value", so that a
// value under a credential's name ("access_token") is masked as well.
std::string masked_value(const std::string& key, const std::string& value) {
  std::string masked = redact_secrets(value);
  const std::string prefix = key + "=";
  std::string pair = redact_secrets(prefix + masked);
  return pair.starts_with(prefix) ? pair.substr(prefix.size()) : masked;
}

// The event with every text masked like a log line (each text on its own, so the line stays JSON).
nova::EventAttributes masked_attributes(const nova::EventAttributes& attributes) {
  nova::EventAttributes masked;
  for (const auto& [key, value] : attributes) {
    nova::EventValue kept = value;
    if (const auto* text = std::get_if<std::string>(&value)) kept = masked_value(key, *text);
    masked.emplace(redact_secrets(key), std::move(kept));
  }
  return masked;
}

}  // namespace

bool log_enabled(VLMLogFlag flag) { return (VLMLogger::shared().dynamic_level() & static_cast<int>(flag)) != 0; }

void log_flush() { VLMLogger::shared().flush(); }

void log_error(std::string_view text) { write_if_enabled(VLMLogFlag::error, text); }
void log_warn(std::string_view text) { write_if_enabled(VLMLogFlag::warning, text); }
void log_info(std::string_view text) { write_if_enabled(VLMLogFlag::info, text); }
void log_verbose(std::string_view text) { write_if_enabled(VLMLogFlag::verbose, text); }

void log_custom_event(const std::string& name, const nova::EventAttributes& attributes) {
  std::string event_name = VLMConfig::shared().app_version.value_or("") + "] " + name;
  nova::EventsClient::shared().send(redact_secrets(event_name), masked_attributes(attributes));
}
