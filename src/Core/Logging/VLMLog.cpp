#include "Core/Logging/VLMLog.h"

#include "Core/Config/VLMConfig.h"
#include "Core/Singletons/VLMLogger.h"

namespace {

void write_if_enabled(VLMLogFlag flag, std::string_view text) {
  VLMLogger& logger = VLMLogger::shared();
  if ((logger.dynamic_level() & static_cast<int>(flag)) == 0) return;
  logger.write(static_cast<int>(flag), text);
}

}  // namespace

bool log_enabled(VLMLogFlag flag) { return (VLMLogger::shared().dynamic_level() & static_cast<int>(flag)) != 0; }

void log_error(std::string_view text) { write_if_enabled(VLMLogFlag::error, text); }
void log_warn(std::string_view text) { write_if_enabled(VLMLogFlag::warning, text); }
void log_info(std::string_view text) { write_if_enabled(VLMLogFlag::info, text); }
void log_verbose(std::string_view text) { write_if_enabled(VLMLogFlag::verbose, text); }

void log_custom_event(const std::string& name, const nova::EventAttributes& attributes) {
  std::string event_name = VLMConfig::shared().app_version.value_or("") + "] " + name;
  nova::EventsClient::shared().send(event_name, attributes);
}
