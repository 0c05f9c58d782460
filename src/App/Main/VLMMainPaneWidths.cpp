/*
 * Starts from the minimum widths and shares out the surplus; the list never grows.
 */
#include "App/Main/VLMMainPaneWidths.h"

#include <algorithm>

VLMPaneWidths vlm_main_pane_widths(double window_width, const VLMPaneLimits& limits) {
  VLMPaneWidths widths{limits.min_left_size, limits.min_center_size, limits.min_detail_size};
  double extra = std::max(0.0, window_width - limits.min_width());
  // With the default limits, a width of 1100 leaves 102 extra: the viewer gets 502 and the sidebar
  // stays at 216.
  const double to_viewer = std::min(extra, limits.max_detail_size - limits.min_detail_size);
  widths.viewer += to_viewer;
  extra -= to_viewer;
  widths.sidebar += std::min(extra, limits.max_left_size - limits.min_left_size);
  return widths;
}
