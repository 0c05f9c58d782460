// The widths of the main window's three panes for a window width: the dividers cannot be moved,
// so the widths follow from the window alone. The folders sidebar takes 216 to 250 points, the
// thread list exactly 380, the viewer 400 to 10000, with a one-point divider between two panes.
// Width above the minimum goes to the viewer first, then to the sidebar; a window narrower than
// the minimum (998) gets the minimum widths. Pure.
#pragma once

struct VLMPaneLimits {
  double min_left_size = 216.0;
  double max_left_size = 250.0;
  double min_center_size = 380.0;
  double max_center_size = 380.0;
  double min_detail_size = 400.0;
  double max_detail_size = 10000.0;
  double divider = 1.0;

  // The sum of the minimum widths and the two dividers.
  double min_width() const { return min_left_size + min_center_size + min_detail_size + 2 * divider; }
};

struct VLMPaneWidths {
  double sidebar = 0;
  double list = 0;
  double viewer = 0;
  friend bool operator==(const VLMPaneWidths&, const VLMPaneWidths&) = default;
};

VLMPaneWidths vlm_main_pane_widths(double window_width, const VLMPaneLimits& limits = {});
