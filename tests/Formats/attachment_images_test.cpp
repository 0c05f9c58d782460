// The image operations: tint, grey and PNG bytes.
#include "Formats/Attachments/VLMAttachmentUtility.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A width by 1 image of the given RGBA pixels.
std::shared_ptr<const VLMImage> image_of(std::vector<std::array<uint8_t, 4>> pixels) {
  // The fourth byte of each entry is alpha. The pixels are laid end to end with no row padding,
  // the layout pixel_at relies on for its offsets.
  auto image = std::make_shared<VLMImage>();
  image->width = static_cast<int>(pixels.size());
  image->height = 1;
  for (const auto& pixel : pixels) image->pixels.insert(image->pixels.end(), pixel.begin(), pixel.end());
  return image;
}

std::array<uint8_t, 4> pixel_at(const VLMImage& image, int x) {
  // Counts four bytes per pixel within the first row. There is no bounds check, so x must stay
  // below the width.
  const uint8_t* p = image.pixels.data() + static_cast<std::size_t>(x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

void expect_near(std::array<uint8_t, 4> actual, std::array<uint8_t, 4> expected, int within = 1) {
  // The bytes are promoted to int before the subtraction, so 0 against 1 gives -1 and not 255. The
  // default tolerance of one step allows for rounding.
  for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(actual[i] - expected[i]), within) << "channel " << i;
}

TEST(AttachmentImages, TintColoursCoveredPixelsAndKeepsAlpha) {
  const auto image = image_of({{10, 20, 30, 0}, {200, 100, 50, 255}, {0, 0, 255, 128}});
  const auto tinted = VLMAttachmentUtility::tint_image(image, nova::Color::rgba(1, 0, 0));
  ASSERT_TRUE(tinted);
  // Compares pointers, so a real tint must return a new image.
  ASSERT_NE(tinted, image);
  EXPECT_EQ(tinted->width, 3);
  // Only alpha is checked here; the colour bytes of a fully transparent pixel are left open.
  EXPECT_EQ(pixel_at(*tinted, 0)[3], 0) << "transparent stays transparent";
  expect_near(pixel_at(*tinted, 1), {255, 0, 0, 255});
  expect_near(pixel_at(*tinted, 2), {255, 0, 0, 128});
  expect_near(pixel_at(*image, 1), {200, 100, 50, 255}, 0);  // the original is untouched

  // With no colour or no pixels there is nothing to tint, and the very same pointer comes back.
  EXPECT_EQ(VLMAttachmentUtility::tint_image(image, std::nullopt), image);
  const auto empty = std::make_shared<const VLMImage>();
  EXPECT_EQ(VLMAttachmentUtility::tint_image(empty, nova::Color::grey(0.5)), empty);
  EXPECT_EQ(VLMAttachmentUtility::tint_image(nullptr, nova::Color::grey(0.5)), nullptr);
}

TEST(AttachmentImages, MonochromeIsGreyLuminanceTimesSevenTenths) {
  const auto image = image_of({{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 255, 255, 40}, {0, 255, 0, 255}});
  const auto grey = VLMAttachmentUtility::monochrome_image(image);
  ASSERT_TRUE(grey);
  // 255 times 0.7 is 178.5, so 178 and 179 both pass.
  expect_near(pixel_at(*grey, 0), {178, 178, 178, 255});
  expect_near(pixel_at(*grey, 1), {0, 0, 0, 255});
  // Alpha 40 passes through and does not darken the grey, so the colours are not premultiplied.
  expect_near(pixel_at(*grey, 2), {178, 178, 178, 40});
  const auto green = pixel_at(*grey, 3);
  EXPECT_EQ(green[0], green[1]);
  EXPECT_EQ(green[1], green[2]);
  // Pure green has only part of white's luminance, so it must land strictly between black and
  // white's 178.
  EXPECT_LT(green[0], 178);
  EXPECT_GT(green[0], 0);
  const auto empty = std::make_shared<const VLMImage>();
  EXPECT_EQ(VLMAttachmentUtility::monochrome_image(empty), empty);
}

TEST(AttachmentImages, PngDataDecodesBackToTheSameSize) {
  const auto image = image_of({{1, 2, 3, 255}, {4, 5, 6, 0}, {7, 8, 9, 9}});
  const auto png = VLMAttachmentUtility::png_data(image);
  ASSERT_TRUE(png);
  const auto decoded = VLMImage::decode(*png);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 1);
  // Only the opaque pixel is compared byte for byte; the other two have alpha 0 and 9.
  EXPECT_EQ(pixel_at(*decoded, 0), pixel_at(*image, 0));
  EXPECT_FALSE(VLMAttachmentUtility::png_data(std::make_shared<const VLMImage>()));
  EXPECT_FALSE(VLMAttachmentUtility::png_data(nullptr));
}

}  // namespace
