/*
 * Finds headers without regard to letter case and turns a transport error into one line of text.
 */
#include "Platform/Net/HttpTypes.h"

#include <cctype>

namespace nova::net {

bool header_name_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::tolower is undefined for negative values, so bytes above 127 must pass through unsigned
    // char.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (header_name_equals(key, name)) return value;
  }
  return std::nullopt;
}

std::string HttpError::text() const {
  // Indexed by the numeric value of Kind, so the names must keep the enum's order: tls is 4 and
  // picks "TLS failure".
  static constexpr const char* kNames[] = {"cancelled", "timed out", "cannot connect", "connection lost", "TLS failure", "bad URL",
                                           "transport error", "answer too large"};
  return std::string(kNames[static_cast<int>(kind)]) + " (" + std::to_string(code) + "): " + message;
}

}  // namespace nova::net
