#include "Core/Utilities/Color.h"

#include <gtest/gtest.h>

#include <cmath>

using nova::Color;

namespace {

// The 8-bit components, for comparing colours read from text.
std::array<int, 4> bytes(const Color& c) {
  auto byte = [](double v) { return static_cast<int>(std::lround(v * 255)); };
  return {byte(c.red), byte(c.green), byte(c.blue), static_cast<int>(std::lround(c.alpha * 100))};
}

}  // namespace

TEST(ColorFromHex, PrefixesShortFormsAndHighBits) {
  struct Case {
    const char* text;
    std::optional<std::array<int, 4>> expected;  // r, g, b (0..255), alpha in hundredths
  };
  const Case cases[] = {
      {"#aabbcc", std::array{0xaa, 0xbb, 0xcc, 100}},
      {"#abc", std::array{0xaa, 0xbb, 0xcc, 100}},
      {"abc", std::array{0xaa, 0xbb, 0xcc, 100}},
      {"0xff8000", std::array{255, 128, 0, 100}},
      {"#80FF0000", std::array{255, 0, 0, 100}},   // bits above 24 are ignored
      {"#fb4c2f", std::array{0xfb, 0x4c, 0x2f, 100}},
      {"0XFFFFFF", std::nullopt},  // "0x" is not in the given text, so "0X" stays and is no number
      {"", std::nullopt},
      {"#", std::nullopt},
      {"#ggg", std::nullopt},
      {"#12345678901234567", std::nullopt},  // above 64 bits
  };
  for (const Case& c : cases) {
    std::optional<Color> color = Color::from_hex(c.text, 1.0);
    ASSERT_EQ(color.has_value(), c.expected.has_value()) << c.text;
    if (color) {
      EXPECT_EQ(bytes(*color), *c.expected) << c.text;
    }
  }
  EXPECT_EQ(Color::from_hex("#abc", 1.0), Color::from_hex("#aabbcc", 1.0));
}

TEST(ColorFromHex, AlphaIsClamped) {
  EXPECT_EQ(Color::from_hex("#000000", 2.0)->alpha, 1.0);
  EXPECT_EQ(Color::from_hex("#000000", -1.0)->alpha, 0.0);
  EXPECT_EQ(Color::from_hex("#000000", 0.25)->alpha, 0.25);
}

TEST(ColorFromRgbString, ThreeOrFourPieces) {
  struct Case {
    const char* text;
    std::optional<std::array<int, 4>> expected;
  };
  const Case cases[] = {
      {"10,20,30", std::array{10, 20, 30, 100}},
      {"10,,20,30", std::array{10, 20, 30, 100}},  // the empty piece is dropped
      {"255,128,0,0.5", std::array{255, 128, 0, 50}},
      {" 255, 0, 0, 1", std::array{255, 0, 0, 100}},  // blanks after "rgba(" was cut off
      {"x,20,30", std::array{0, 20, 30, 100}},       // no leading number reads as 0
      {"12px,20,30", std::array{12, 20, 30, 100}},
      {"10,20", std::nullopt},
      {"1,2,3,4,5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Color> color = Color::from_rgb_string(c.text);
    ASSERT_EQ(color.has_value(), c.expected.has_value()) << c.text;
    if (color) {
      EXPECT_EQ(bytes(*color), *c.expected) << c.text;
    }
  }
}

TEST(ColorText, CssRgbaAndHexString) {
  EXPECT_EQ(Color::rgba(1, 0, 0).css_rgba(), "rgba(255,0,0,1.00)");
  EXPECT_EQ(Color::rgba(0.5, 1.0 / 3, 0, 0.456).css_rgba(), "rgba(128,85,0,0.46)");
  EXPECT_EQ(Color::grey(0.5).hex_string(), "#7F7F7F");  // the fraction is dropped, not rounded
  EXPECT_EQ(Color::rgba(1, 0, 0).hex_string(), "#FF0000");
  EXPECT_EQ(Color::from_hex("#a479e2", 1)->hex_string(), "#A479E2");
}

TEST(ColorHsb, GivesTheRgbOfEachHueSector) {
  struct Case {
    double h, s, b;
    std::array<int, 4> expected;
  };
  const Case cases[] = {
      {0.0, 1.0, 1.0, {255, 0, 0, 100}},
      {1.0 / 3, 1.0, 1.0, {0, 255, 0, 100}},
      {2.0 / 3, 1.0, 1.0, {0, 0, 255, 100}},
      {1.0, 1.0, 1.0, {255, 0, 0, 100}},     // hue 1 is hue 0
      {0.5, 0.0, 0.5, {128, 128, 128, 100}},  // no saturation: a grey of the brightness
      {0.53, 0.82, 1.0, {46, 217, 255, 100}},
      {0.97, 0.65, 0.38, {97, 34, 45, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(bytes(Color::hsb(c.h, c.s, c.b)), c.expected) << c.h << " " << c.s << " " << c.b;
}
