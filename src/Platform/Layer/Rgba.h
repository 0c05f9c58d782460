// A layer colour: red, green, blue and alpha from 0 to 1 (not premultiplied). A zero alpha draws
// nothing: that is the "no colour" of a background.
#pragma once

namespace nova::layer {

struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 0;

  static constexpr Rgba clear() { return {0, 0, 0, 0}; }
  static constexpr Rgba black() { return {0, 0, 0, 1}; }
  static constexpr Rgba white() { return {1, 1, 1, 1}; }

  friend bool operator==(const Rgba&, const Rgba&) = default;
};

}  // namespace nova::layer
