#include "Platform/Layer/Autoresizing.h"

namespace nova::layer {

namespace {

// One axis: the superlayer's extent went from `old_extent` to `new_extent`; the sublayer's span
// starts at `start` and is `length` long (both measured from the superlayer's origin).
void resize_axis(double& start, double& length, bool flexible_before, bool flexible_length, bool flexible_after,
                 double old_extent, double new_extent) {
  double delta = new_extent - old_extent;
  if (delta == 0) return;
  double before = start;
  double after = old_extent - start - length;
  double parts[3] = {before, length, after};
  bool flexible[3] = {flexible_before, flexible_length, flexible_after};
  double total = 0;
  int count = 0;
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i]) continue;
    total += parts[i] > 0 ? parts[i] : 0;
    ++count;
  }
  if (count == 0) return;
  double share[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    if (!flexible[i]) continue;
    share[i] = total > 0 ? delta * (parts[i] > 0 ? parts[i] : 0) / total : delta / count;
  }
  start += share[0];
  length += share[1];
}

}  // namespace

Rect autoresized_frame(const Rect& frame, unsigned mask, const Rect& old_bounds, const Rect& new_bounds) {
  double x = frame.min_x() - old_bounds.min_x();
  double y = frame.min_y() - old_bounds.min_y();
  double width = frame.width();
  double height = frame.height();
  resize_axis(x, width, mask & autoresize_min_x_margin, mask & autoresize_width, mask & autoresize_max_x_margin,
              old_bounds.width(), new_bounds.width());
  resize_axis(y, height, mask & autoresize_min_y_margin, mask & autoresize_height, mask & autoresize_max_y_margin,
              old_bounds.height(), new_bounds.height());
  // Margins are measured from the bounds' origin; a change of the origin (scrolling) moves no
  // sublayer.
  return {old_bounds.min_x() + x, old_bounds.min_y() + y, width, height};
}

}  // namespace nova::layer
