/*
 * Writes the font as text, using std::to_chars for the size because it puts a point, not a comma,
 * in any locale.
 */
#include "Core/Caches/VLMFont.h"

#include <charconv>

std::string VLMFont::description() const {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, size);
  std::string size_text = error == std::errc() ? std::string(buffer, end) : "0";
  std::string style = weight == regular_weight ? std::string() : "weight=" + std::to_string(weight) + " ";
  return family + ", " + style + size_text;
}
