// The image operations the interface asks of attachments: tint, grey and PNG bytes.
#include "Formats/Attachments/VLMAttachmentUtility.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool drawable(const std::shared_ptr<const VLMImage>& image) {
  return image && image->width > 0 && image->height > 0 &&
         image->pixels.size() == static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
}

struct SurfaceDestroy {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDestroy>;

std::uint8_t premultiply(std::uint8_t value, std::uint8_t alpha) {
  return static_cast<std::uint8_t>((value * alpha + 127) / 255);
}

std::uint8_t unpremultiply(std::uint8_t value, std::uint8_t alpha) {
  if (alpha == 0) return 0;
  return static_cast<std::uint8_t>(std::min(255, (value * 255 + alpha / 2) / alpha));
}

// Cairo's ARGB32: premultiplied, one native-endian 32-bit word per pixel.
Surface surface_from(const VLMImage& image) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(stride) * y);
    const std::uint8_t* in = image.pixels.data() + static_cast<std::size_t>(image.width) * 4 * y;
    for (int x = 0; x < image.width; ++x, in += 4) {
      const std::uint8_t a = in[3];
      row[x] = (std::uint32_t{a} << 24) | (std::uint32_t{premultiply(in[0], a)} << 16) |
               (std::uint32_t{premultiply(in[1], a)} << 8) | premultiply(in[2], a);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

std::shared_ptr<const VLMImage> image_from(cairo_surface_t* surface, int width, int height) {
  cairo_surface_flush(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  auto image = std::make_shared<VLMImage>();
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

}  // namespace

std::shared_ptr<const VLMImage> VLMAttachmentUtility::tint_image(const std::shared_ptr<const VLMImage>& image,
                                                                 const std::optional<nova::Color>& color) {
  if (!color || !drawable(image)) return image;
  Surface surface = surface_from(*image);
  if (!surface) return image;
  cairo_t* cr = cairo_create(surface.get());
  // Source-atop: the colour lands only where the image has coverage, and keeps its alpha.
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
  cairo_paint(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!drawn) return image;
  return image_from(surface.get(), image->width, image->height);
}

std::shared_ptr<const VLMImage> VLMAttachmentUtility::monochrome_image(const std::shared_ptr<const VLMImage>& image) {
  if (!drawable(image)) return image;
  constexpr double grey = 0.7;
  auto result = std::make_shared<VLMImage>(*image);
  for (std::size_t i = 0; i < result->pixels.size(); i += 4) {
    std::uint8_t* pixel = result->pixels.data() + i;
    // Rec. 709 luminance, as the monochrome filter of other platforms weighs the channels.
    const double luminance = 0.2126 * pixel[0] + 0.7152 * pixel[1] + 0.0722 * pixel[2];
    const auto value = static_cast<std::uint8_t>(std::clamp(std::lround(luminance * grey), 0L, 255L));
    pixel[0] = pixel[1] = pixel[2] = value;
  }
  return result;
}

std::optional<std::vector<std::uint8_t>> VLMAttachmentUtility::png_data(const std::shared_ptr<const VLMImage>& image) {
  if (!image) return std::nullopt;
  return image->png_data();
}
