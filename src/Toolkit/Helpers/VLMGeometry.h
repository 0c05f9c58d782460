// Sizes and rectangles in the toolkit's units (GTK's logical pixels; y grows downward).
#pragma once

struct VLMSize {
  double width = 0;
  double height = 0;
  friend bool operator==(const VLMSize&, const VLMSize&) = default;
};

struct VLMRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
  friend bool operator==(const VLMRect&, const VLMRect&) = default;
};
