// Image bytes from mail reach only the PNG, JPEG, GIF, BMP, ICO and TIFF loaders, which read
// their size from the header.
#include "Core/Caches/VLMImage.h"

#include <gtest/gtest.h>

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// A width by height picture saved by GdkPixbuf in the given format.
std::vector<uint8_t> saved_image(const char* type, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  gdk_pixbuf_fill(pixbuf, 0x3366ccff);
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, nullptr);
  g_object_unref(pixbuf);
  EXPECT_TRUE(saved) << type << ": " << (error ? error->message : "");
  if (error) g_error_free(error);
  std::vector<uint8_t> data(buffer, buffer + size);
  g_free(buffer);
  return data;
}

// A GIF whose logical screen is 5 by 3, holding one 1 by 1 image.
std::vector<uint8_t> small_gif() {
  using namespace std::string_view_literals;
  return bytes_of(
      "GIF89a\x05\x00\x03\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;"sv);
}

}  // namespace

TEST(MailImage, TheSixFormatsGiveTheirHeaderSize) {
  struct Case {
    const char* type;
    std::vector<uint8_t> data;
    VLMImage::MailFormat format;
    int width, height;
  };
  const Case cases[] = {
      {"png", saved_image("png", 7, 4), VLMImage::MailFormat::png, 7, 4},
      {"jpeg", saved_image("jpeg", 9, 5), VLMImage::MailFormat::jpeg, 9, 5},
      {"bmp", saved_image("bmp", 3, 8), VLMImage::MailFormat::bmp, 3, 8},
      {"ico", saved_image("ico", 16, 16), VLMImage::MailFormat::ico, 16, 16},
      {"tiff", saved_image("tiff", 6, 2), VLMImage::MailFormat::tiff, 6, 2},
      {"gif", small_gif(), VLMImage::MailFormat::gif, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(VLMImage::mail_format(c.data), c.format);
    const auto size = VLMImage::mail_image_size(c.data);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, c.width);
    EXPECT_EQ(size->height, c.height);
  }
}

TEST(MailImage, OtherFormatsAndBrokenHeadersGiveNothing) {
  const std::vector<uint8_t> refused[] = {
      {},
      bytes_of("P3\n1 1\n255\n0 0 0\n"),  // a valid PNM picture: its loader is installed, yet never used
      bytes_of("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"),
      bytes_of("#define x_width 1\n#define x_height 1\nstatic char x_bits[] = {0x00};\n"),
      bytes_of("\x89PNG\r\n\x1a\n"),  // the signature alone
      bytes_of("\xff\xd8\xff\xe0 not a jpeg at all"),
      bytes_of("%PDF-1.4\n"),
  };
  for (const auto& data : refused) {
    EXPECT_FALSE(VLMImage::mail_image_size(data)) << std::string(data.begin(), data.end());
  }
  EXPECT_FALSE(VLMImage::mail_format(bytes_of("P3\n1 1\n255\n0 0 0\n")));
  // A PNG cut off after the start of its pixel data still has its header: the size is read
  // without the pixels.
  std::vector<uint8_t> png = saved_image("png", 7, 4);
  const std::string_view idat = "IDAT";
  const auto found = std::search(png.begin(), png.end(), idat.begin(), idat.end());
  ASSERT_NE(found, png.end());
  png.erase(found + 6, png.end());
  const auto size = VLMImage::mail_image_size(png);
  ASSERT_TRUE(size);
  EXPECT_EQ(size->width, 7);
}
