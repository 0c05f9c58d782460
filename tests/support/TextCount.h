// How often a text stands in another (occurrences that do not overlap).
#pragma once

#include <cstddef>
#include <string>

namespace nova::test {

inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace nova::test
