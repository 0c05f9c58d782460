// The frame text of saved window sizes, both ways.
#include "Toolkit/Windows/VLMWindowState.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(WindowFrameTextTest, WrittenWithOriginZeroAndReadBack) {
  EXPECT_EQ(VLMWindowState::frame_text({0, 0, 900, 700}), "{{0, 0}, {900, 700}}");
  EXPECT_EQ(VLMWindowState::frame_from_text("{{0, 0}, {900, 700}}"), (VLMRect{0, 0, 900, 700}));
  // Fractions and a negative origin are kept; only the size has to be positive.
  EXPECT_EQ(VLMWindowState::frame_from_text("{{12.5, -3}, {640.5, 480}}"), (VLMRect{12.5, -3, 640.5, 480}));
  // The spaces after the commas may be missing when reading, though writing puts them in.
  EXPECT_EQ(VLMWindowState::frame_from_text("{{0,0},{800,600}}"), (VLMRect{0, 0, 800, 600}));
}

TEST(WindowFrameTextTest, WhatIsNotARectangleWithAPositiveSizeIsNothing) {
  // Each text breaks one rule: both sizes above zero and finite, two numbers in each inner pair,
  // the nested braces, and nothing after the last brace.
  for (const std::string text : {"", "garbage", "{{0, 0}, {0, 0}}", "{{0, 0}, {800, -600}}", "{{0, 0}, {800}}",
                                 "{{0, 0}, {800, 600}} trailing", "{{0, 0}, {nan, 600}}", "{{0, 0}, {inf, 600}}",
                                 "{0, 0, 800, 600}"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(VLMWindowState::frame_from_text(text), std::nullopt);
  }
}

}  // namespace
