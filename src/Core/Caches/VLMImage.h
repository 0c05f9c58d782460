// A decoded image as plain pixels: 8-bit red, green, blue and alpha per pixel (not
// premultiplied), rows of width * 4 bytes. The toolkit makes its textures from it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

struct VLMImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 4 bytes

  // The image encoded in the data (PNG, JPEG, GIF … through GdkPixbuf); none when it does not decode.
  static std::shared_ptr<const VLMImage> decode(std::span<const uint8_t> data);

  // The formats that bytes from mail may be read as; no other decoder ever sees them.
  enum class MailFormat { png, jpeg, gif, bmp, ico, tiff };
  // The format the data's first bytes announce (an icon or a cursor is ico), if one of those.
  static std::optional<MailFormat> mail_format(std::span<const uint8_t> data);
  struct Size {
    int width = 0;
    int height = 0;
  };
  // The width and height that the image header in the data gives, read by the one loader of the
  // format mail_format names (the pixels are not decoded); none for any other data.
  static std::optional<Size> mail_image_size(std::span<const uint8_t> data);
  // The whole image stretched to fill width by height pixels (aspect ratio not kept).
  std::shared_ptr<const VLMImage> stretched(int new_width, int new_height) const;
  // The image as PNG bytes; none for an empty image or when encoding fails.
  std::optional<std::vector<uint8_t>> png_data() const;
};
