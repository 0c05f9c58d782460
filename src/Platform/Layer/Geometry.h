// Points, sizes and rectangles of layers, in logical pixels; y grows downward.
#pragma once

namespace nova::layer {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  Point origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}
  constexpr Rect(Point o, Size s) : origin(o), size(s) {}

  constexpr double min_x() const { return origin.x; }
  constexpr double mid_x() const { return origin.x + size.width / 2; }
  constexpr double max_x() const { return origin.x + size.width; }
  constexpr double min_y() const { return origin.y; }
  constexpr double mid_y() const { return origin.y + size.height / 2; }
  constexpr double max_y() const { return origin.y + size.height; }
  constexpr double width() const { return size.width; }
  constexpr double height() const { return size.height; }

  // True for a point on the left or top edge and inside; the right and bottom edges are outside.
  constexpr bool contains(Point p) const {
    return p.x >= min_x() && p.x < max_x() && p.y >= min_y() && p.y < max_y();
  }

  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace nova::layer
