// A colour as plain red, green, blue and alpha components (0..1, device RGB), and its text
// forms: CSS rgba text, "#RRGGBB" and the hexadecimal and decimal forms read from settings,
// Gmail label colours and the composer's page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace nova {

struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color rgba(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
  // A grey of the given white level.
  static constexpr Color grey(double white, double a = 1) { return {white, white, white, a}; }
  // The colour of a hue, saturation and brightness (each 0..1, clamped; hue 1 is hue 0 again).
  static Color hsb(double hue, double saturation, double brightness, double a = 1);

  // "rgba(R,G,B,A)": each colour component times 255 to the nearest whole number, alpha with two
  // decimals; opaque red gives "rgba(255,0,0,1.00)". Independent of the C locale.
  std::string css_rgba() const;

  // "#RRGGBB": each component times 255 with the fraction dropped, two upper-case hexadecimal
  // digits each; grey 0.5 gives "#7F7F7F".
  std::string hex_string() const;

  // "#rrggbb", "#rgb", "0xrrggbb" or plain hexadecimal digits with the given alpha (clamped to
  // 0..1). Every occurrence of the prefix is removed ("0x" is found only in lower case: 0XFFFFFF
  // gives no colour); three remaining digits are doubled ("f0a" is "ff00aa"); bits above the
  // lowest 24 are ignored ("#80FF0000" is pure red). Empty or non-hexadecimal text gives none.
  static std::optional<Color> from_hex(std::string_view text, double alpha);

  // "R,G,B" (0..255 each, alpha 1) or "R,G,B,A" (alpha 0..1 as written). Empty pieces are
  // dropped ("10,,20,30" is 10,20,30); leading blanks are skipped; a piece that does not start
  // with a number reads as 0. Any other number of pieces gives none.
  static std::optional<Color> from_rgb_string(std::string_view text);

  friend bool operator==(const Color&, const Color&) = default;
};

}  // namespace nova
