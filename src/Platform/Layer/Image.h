// The picture a layer shows as its contents: pixels in memory that the drawing host turns into
// its own kind of image (a texture) once, and keeps with the picture for the next frames.
//
//   auto picture = nova::layer::Image::from_rgba(16, 16, std::move(pixels), 2.0);
//   layer->set_contents(picture);
#pragma once

#include "Platform/Layer/Geometry.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace nova::layer {

class Image {
 public:
  // What a host keeps with a picture (its texture); made by the host on first use.
  class Backing {
   public:
    virtual ~Backing() = default;
  };

  // 8-bit red, green, blue and alpha per pixel, not premultiplied, rows of width * 4 bytes.
  // `scale` is pixels per point (2.0 for a picture made for a double-density screen). None when
  // the byte count does not match the size or the size is empty.
  static std::shared_ptr<const Image> from_rgba(int pixel_width, int pixel_height, std::vector<std::uint8_t> pixels,
                                                double scale = 1.0);

  int pixel_width() const { return pixel_width_; }
  int pixel_height() const { return pixel_height_; }
  double scale() const { return scale_; }
  // The size in points: pixels divided by the scale.
  Size size() const { return {pixel_width_ / scale_, pixel_height_ / scale_}; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  // The host's own form of the picture, or null before the host made one (main thread only).
  Backing* backing() const { return backing_.get(); }
  void set_backing(std::unique_ptr<Backing> backing) const { backing_ = std::move(backing); }

 private:
  Image(int pixel_width, int pixel_height, std::vector<std::uint8_t> pixels, double scale);

  int pixel_width_;
  int pixel_height_;
  double scale_;
  std::vector<std::uint8_t> pixels_;
  mutable std::unique_ptr<Backing> backing_;
};

}  // namespace nova::layer
