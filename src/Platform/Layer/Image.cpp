/*
 * Makes pictures from raw pixel bytes through from_rgba, which does the checks that the private
 * constructor leaves out.
 */
#include "Platform/Layer/Image.h"

namespace nova::layer {

Image::Image(int pixel_width, int pixel_height, std::vector<std::uint8_t> pixels, double scale)
    : pixel_width_(pixel_width), pixel_height_(pixel_height), scale_(scale), pixels_(std::move(pixels)) {}

std::shared_ptr<const Image> Image::from_rgba(int pixel_width, int pixel_height, std::vector<std::uint8_t> pixels,
                                              double scale) {
  // Written as !(scale > 0) so that NaN is refused too. The size is multiplied as size_t, past the
  // range of int; 16 by 16 pixels need 1024 bytes.
  if (pixel_width <= 0 || pixel_height <= 0 || !(scale > 0)) return nullptr;
  if (pixels.size() != static_cast<std::size_t>(pixel_width) * static_cast<std::size_t>(pixel_height) * 4) {
    return nullptr;
  }
  return std::shared_ptr<const Image>(new Image(pixel_width, pixel_height, std::move(pixels), scale));
}

}  // namespace nova::layer
