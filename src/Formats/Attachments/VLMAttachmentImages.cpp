// The image operations the interface asks of attachments: tint, grey and PNG bytes.
#include "Formats/Attachments/VLMAttachmentUtility.h"

#include "Core/Caches/VLMImageSurface.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

bool drawable(const std::shared_ptr<const VLMImage>& image) {
  return image && image->width > 0 && image->height > 0 &&
         image->pixels.size() == static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) * 4;
}

}  // namespace

std::shared_ptr<const VLMImage> VLMAttachmentUtility::tint_image(const std::shared_ptr<const VLMImage>& image,
                                                                 const std::optional<nova::Color>& color) {
  if (!color || !drawable(image)) return image;
  VLMSurface surface = vlm_surface_from_image(*image);
  if (!surface) return image;
  cairo_t* cr = cairo_create(surface.get());
  // Source-atop: the colour lands only where the image has coverage, and keeps its alpha.
  cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
  cairo_set_source_rgba(cr, color->red, color->green, color->blue, color->alpha);
  cairo_paint(cr);
  const bool drawn = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  if (!drawn) return image;
  return vlm_image_from_surface(surface.get());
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
