// The four logging functions every part of Nova writes through, one per level, and the
// helpers that keep secrets out of log lines and send analytics events.
#pragma once

#include "Platform/System/EventsClient.h"

#include <string>
#include <string_view>

// Bits of the dynamic log level.
enum class VLMLogFlag : int { error = 1, warning = 2, info = 4, verbose = 16 };

inline constexpr int vlm_log_level_all = 31;             // every level
inline constexpr int vlm_log_level_errors_warnings = 3;  // error and warning only

// Each writes "[run] text" when the dynamic level holds its flag; otherwise it does nothing.
// An error line has been handed to every logger when the call returns.
void log_error(std::string_view text);
void log_warn(std::string_view text);
void log_info(std::string_view text);
void log_verbose(std::string_view text);

// Hands every line written so far to the log files (info and verbose lines are buffered; error
// and warning lines are already there). The end of the process calls it last.
void log_flush();

// True when a line of that level would be written (to skip building costly texts).
bool log_enabled(VLMLogFlag flag);

// Masks credentials in a text that is about to be logged, shown or stored: Authorization
// header values, bearer tokens, Google access and refresh tokens, and the values of
// access_token, refresh_token, id_token, client_secret, code_verifier, password and code in URLs,
// forms and JSON, whatever their case. Every log line and every event passes through it.
std::string redact_secrets(std::string_view text);

// Sends one named custom event to the analytics client under the name app_version + "] " + name.
// Its name and text attributes are masked like log lines.
void log_custom_event(const std::string& name, const nova::EventAttributes& attributes = {});
