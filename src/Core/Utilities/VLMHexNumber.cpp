#include "Core/Utilities/VLMHexNumber.h"

#include <charconv>

uint64_t hex_number(std::string_view text) {
  if (text.empty()) return 0;
  uint64_t value = 0;
  // from_chars takes no sign and no "0x" prefix, reports a value above 64 bits as out of
  // range, and must consume the whole text.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}
