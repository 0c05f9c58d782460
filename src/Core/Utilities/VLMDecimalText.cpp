#include "Core/Utilities/VLMDecimalText.h"

#include <charconv>

std::string shortest_decimal_text(double value) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0.0";
  std::string text(buffer, end);
  // Whole numbers get ".0"; exponent forms and inf/nan stay as they are.
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}
