// White space off both ends of a header value or a line of a multipart body.
#pragma once

#include <cctype>
#include <string_view>

namespace nova::google::detail {

inline std::string_view trim_spaces(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

}  // namespace nova::google::detail
