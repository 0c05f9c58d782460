#include "Core/Caches/VLMImageManager.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace {

// A 2 by 1 PNG: a red and a blue pixel.
std::vector<uint8_t> two_pixel_png() {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
  guint8* p = gdk_pixbuf_get_pixels(pixbuf);
  const guint8 pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
  std::copy(pixels, pixels + 8, p);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "png", nullptr, nullptr));
  std::vector<uint8_t> data(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return data;
}

}  // namespace

TEST(ImageManager, KeysWriteScaleFlagAndSize) {
  EXPECT_EQ(VLMImageManager::image_key("a@b.example", 256, 256, false, 64, false), "a@b.example_64.0_false_256_256");
  EXPECT_EQ(VLMImageManager::image_key("a@b.example", 256, 256, true, 2.5, true), "a@b.example_2.5_true_0_0");
}

TEST(ImageManager, DecodesStretchesAndCaches) {
  VLMImageManager manager;
  std::vector<uint8_t> png = two_pixel_png();
  auto first = manager.get_image("a@b.example", png, nullptr, 4, 2, false, 64, false);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 4);
  EXPECT_EQ(first->height, 2);
  EXPECT_EQ(first->pixels.size(), 4u * 2 * 4);
  EXPECT_EQ(first->pixels[0], 255);  // left edge red
  EXPECT_EQ(first->pixels[(4 - 1) * 4 + 2], 255);  // right edge blue

  // The same request gives the cached image, even without data now.
  EXPECT_EQ(manager.get_image("a@b.example", std::nullopt, nullptr, 4, 2, false, 64, false), first);

  // Unscaled is another entry and keeps the source as it is.
  auto unscaled = manager.get_image("a@b.example", png, nullptr, 4, 2, true, 64, false);
  ASSERT_TRUE(unscaled);
  EXPECT_NE(unscaled, first);
  EXPECT_EQ(unscaled->width, 2);
  EXPECT_EQ(manager.image_cache.count(), 2u);

  // A given image is used as it is when unscaled.
  EXPECT_EQ(manager.get_image("given", std::nullopt, unscaled, 9, 9, true, 1, false), unscaled);
}

TEST(ImageManager, NothingWithoutAnImageAndNothingCached) {
  VLMImageManager manager;
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
  EXPECT_FALSE(manager.get_image("x", std::nullopt, nullptr, 8, 8, false, 1, false));
  EXPECT_FALSE(manager.get_image("x", junk, nullptr, 8, 8, false, 1, false));
  EXPECT_FALSE(manager.get_image("x", std::vector<uint8_t>{}, nullptr, 8, 8, false, 1, false));
  EXPECT_EQ(manager.image_cache.count(), 0u);
}
