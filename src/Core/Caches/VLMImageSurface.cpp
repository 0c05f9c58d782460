/*
 * Converts pixels between VLMImage and cairo surfaces, one row at a time because cairo's rows may
 * be padded. Going in, colours are multiplied by alpha; coming out, they are divided by it again,
 * so translucent pixels can change slightly on a round trip. vlm_surface_from_image() draws on
 * vlm_blank_surface() for its size and status checks.
 */
#include "Core/Caches/VLMImageSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>

namespace {

std::uint8_t premultiply(std::uint8_t value, std::uint8_t alpha) {
  // Adding 127 rounds to the nearest value: 200 at alpha 128 is (25600 + 127) / 255 = 100.
  return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t value, std::uint8_t alpha) {
  // A fully transparent pixel has lost its colour, and dividing by its alpha would be a division
  // by zero.
  if (alpha == 0) return 0;
  // Undoing the example above gives (25500 + 64) / 128 = 199, one less than the original 200. The
  // cap keeps a colour larger than its alpha from wrapping in the cast.
  return static_cast<std::uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
}

}  // namespace

void VLMSurfaceDestroy::operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }

VLMSurface vlm_blank_surface(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  VLMSurface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  // Cairo reports failure through a surface in an error state, not through a null pointer, so the
  // status has to be asked.
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return surface;
}

VLMSurface vlm_surface_from_image(const VLMImage& image) {
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return nullptr;
  }
  VLMSurface surface = vlm_blank_surface(image.width, image.height);
  if (!surface) return nullptr;
  // Cairo requires a flush before its pixels are touched directly, and the mark_dirty call after
  // the loop so that it notices the changes.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
    const std::uint8_t* in = image.pixels.data() + static_cast<std::size_t>(image.width) * 4 * y;
    for (int x = 0; x < image.width; ++x, in += 4) {
      const std::uint8_t a = in[3];
      // Built as a whole word, so byte order does not matter: opaque red becomes 0xFFFF0000.
      row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(in[0], a)} << 16) |
               (std::uint32_t{premultiply(in[1], a)} << 8) | premultiply(in[2], a);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

std::shared_ptr<const VLMImage> vlm_image_from_surface(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  const int width = cairo_image_surface_get_width(surface);
  const int height = cairo_image_surface_get_height(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto image = std::make_shared<VLMImage>();
  // A surface without accessible pixels gives an empty 0 by 0 image, not null.
  if (!data || width <= 0 || height <= 0) return image;
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  std::uint8_t* out = image->pixels.data();
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
    for (int x = 0; x < width; ++x, out += 4) {
      const std::uint32_t pixel = row[x];
      const auto a = static_cast<std::uint8_t>(pixel >> 24);
      out[0] = unpremultiply(static_cast<std::uint8_t>(pixel >> 16), a);
      out[1] = unpremultiply(static_cast<std::uint8_t>(pixel >> 8), a);
      out[2] = unpremultiply(static_cast<std::uint8_t>(pixel), a);
      out[3] = a;
    }
  }
  return image;
}
