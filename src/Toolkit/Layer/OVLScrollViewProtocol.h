// The delegate of a scroll view: where the content moved, the end of a pull to refresh, and the
// horizontal trackpad gestures the scroll view hands on instead of scrolling.
#pragma once

#include "Toolkit/Layer/OVLEvent.h"

#include <cstdint>

// What moved the content.
enum class scroll_source : std::uint8_t { wheel = 0, knob = 1, code = 2, resize = 3 };

class OVLScrollViewProtocol {
 public:
  virtual ~OVLScrollViewProtocol() = default;
  // The origin changed; finished is true when reported at the end of an animated scroll.
  virtual void scroll_view_did_scroll(scroll_source source, bool finished, double x, double y) = 0;
  // Scrolling ended with the content pulled below its top.
  virtual void scroll_view_pull_to_refresh() = 0;
  virtual void scroll_view_swipe_began(const OVLEvent& event) = 0;
  virtual void scroll_view_swipe_changed(const OVLEvent& event) = 0;
  virtual void scroll_view_swipe_ended(const OVLEvent& event) = 0;
};
