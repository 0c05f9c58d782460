/*
 * Builds colours from hue or text and writes them as CSS or hexadecimal text. The parsers trim or
 * split the text themselves and leave the digits to two helpers: signed_hex refuses a bad number,
 * so from_hex gives no colour, while leading_number reads it as 0, so from_rgb_string gives none
 * only for a wrong count of pieces. Components are held as fractions and scaled by 255 where text
 * is read or written.
 */
#include "Core/Utilities/Color.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace nova {

namespace {

// Fixed-point text with the given decimals, always with a "." (to_chars ignores the locale).
std::string fixed(double value, int decimals) {
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

// Drops the fraction where css_rgba rounds: 0.5 scales to 127.5 and gives 127 here, but 128 there.
// A component of 1.2 is held to 255.
int truncated_byte(double component) {
  double scaled = component * 255.0;
  if (!(scaled > 0)) return 0;  // also NaN
  return static_cast<int>(std::min(scaled, 255.0));
}

// A signed 64-bit hexadecimal number with an optional sign, the whole text.
std::optional<int64_t> signed_hex(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The negative side reaches one further, to -2^63; negating as unsigned below keeps that value
  // from overflowing.
  const uint64_t limit = negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX);
  if (magnitude > limit) return std::nullopt;
  return negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
}

// The leading decimal number of a piece after its blanks, or 0 when it does not start with one.
double leading_number(std::string_view piece) {
  size_t start = piece.find_first_not_of(" \t\n\r\f\v");
  if (start == std::string_view::npos) return 0;
  piece.remove_prefix(start);
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  // Keeps out "inf" and "nan", which from_chars would take, and a second sign.
  if (piece.empty() || !(std::isdigit(static_cast<unsigned char>(piece.front())) || piece.front() == '.')) return 0;
  double value = 0;
  // The end of the number is not checked, so "12px" reads as 12; one out of range, such as 1e999,
  // gives 0.
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::general);
  if (error != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

}  // namespace

Color Color::hsb(double hue, double saturation, double brightness, double a) {
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double v = std::clamp(brightness, 0.0, 1.0);
  // Hue 1 wraps to 0, which keeps the sector within 0..5. Hue 0.25 at full saturation and
  // brightness gives h 1.5, sector 1, f 0.5 and q 0.5, so the colour is (0.5, 1, 0).
  const double h = (std::clamp(hue, 0.0, 1.0) >= 1.0 ? 0.0 : std::clamp(hue, 0.0, 1.0)) * 6.0;
  const int sector = static_cast<int>(h);
  const double f = h - sector;
  const double p = v * (1 - s);
  const double q = v * (1 - s * f);
  const double t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

std::string Color::css_rgba() const {
  return "rgba(" + fixed(red * 255.0, 0) + "," + fixed(green * 255.0, 0) + "," + fixed(blue * 255.0, 0) + "," +
         fixed(alpha, 2) + ")";
}

std::string Color::hex_string() const {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", truncated_byte(red), truncated_byte(green),
                truncated_byte(blue));
  return buffer;
}

std::optional<Color> Color::from_hex(std::string_view text, double alpha) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string_view prefix;
  if (lowered.starts_with("0x")) prefix = "0x";
  else if (text.starts_with("#")) prefix = "#";

  std::string digits(text);
  if (!prefix.empty()) {
    // The search goes on from the cut, where the next character now stands, so adjacent prefixes
    // go too: "##fff" becomes "fff".
    for (size_t at = digits.find(prefix); at != std::string::npos; at = digits.find(prefix, at)) {
      digits.erase(at, prefix.size());
    }
  }
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  if (digits.empty()) return std::nullopt;
  std::optional<int64_t> number = signed_hex(digits);
  if (!number) return std::nullopt;

  // Negative numbers are read by their two's complement bits, so "-1" gives white.
  const auto bits = static_cast<uint64_t>(*number);
  double a = std::clamp(alpha, 0.0, 1.0);
  return Color{static_cast<double>((bits >> 16) & 0xFF) / 255.0, static_cast<double>((bits >> 8) & 0xFF) / 255.0,
               static_cast<double>(bits & 0xFF) / 255.0, a};
}

std::optional<Color> Color::from_rgb_string(std::string_view text) {
  std::vector<double> numbers;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view piece = text.substr(start, comma - start);
    // A piece of blanks is not empty and counts as 0: "10, ,20" is 10, 0, 20.
    if (!piece.empty()) numbers.push_back(leading_number(piece));
    start = comma + 1;
  }
  // Nothing is clamped: "300,0,0" has a red of about 1.18, which hex_string caps at FF and
  // css_rgba writes as 300.
  if (numbers.size() == 3) return Color{numbers[0] / 255.0, numbers[1] / 255.0, numbers[2] / 255.0, 1.0};
  if (numbers.size() == 4) return Color{numbers[0] / 255.0, numbers[1] / 255.0, numbers[2] / 255.0, numbers[3]};
  return std::nullopt;
}

}  // namespace nova
