// The toolkit's scroll view, made of layers: `scroller` clips and its bounds origin is the scroll
// offset, `document` inside it holds the content, and two thin knobs above them show where the
// content is and can be dragged. Wheel and trackpad input scroll it in animated, clamped steps
// of whole points; horizontal trackpad gestures can go to the delegate instead (row swipes); with
// pull to refresh the content can be pulled below its top with a rubber band, and the delegate
// hears when the pull ends.
//
// Ov and Oh below are the vertical and horizontal overflow: how far the content is taller and
// wider than the scroll view's frame (never negative). Make it with OVLView::make. Main thread
// only; the delayed end of a wheel pull and the animation completions run on the main queue.
#pragma once

#include "Toolkit/Layer/OVLDocumentView.h"
#include "Toolkit/Layer/OVLDragViewProtocol.h"
#include "Toolkit/Layer/OVLKnobView.h"
#include "Toolkit/Layer/OVLScrollViewProtocol.h"
#include "Toolkit/Layer/OVLScrollerView.h"
#include "Toolkit/Layer/OVLView.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace nova {
class ScheduledWork;
}

// Which knobs may show.
enum class knob_visibility : std::uint8_t { all = 0, horizontal = 1, vertical = 2, none = 3 };

class OVLScrollView : public OVLView, public OVLDragViewProtocol {
 public:
  // A wheel pull ends this long after its last event.
  static constexpr double end_scrolling_delay = 0.4;
  static constexpr double scroll_duration = 0.25;
  static constexpr double pull_back_duration = 0.2;

  ~OVLScrollView() override;

  std::shared_ptr<OVLScrollerView> scroller = std::make_shared<OVLScrollerView>();
  std::shared_ptr<OVLDocumentView> document = std::make_shared<OVLDocumentView>();
  std::shared_ptr<OVLKnobView> vertical_knob = std::make_shared<OVLKnobView>();
  std::shared_ptr<OVLKnobView> horizontal_knob = std::make_shared<OVLKnobView>();
  // False refuses scroll-wheel events.
  bool scroll_enabled = true;
  // Horizontal trackpad gestures go to the delegate.
  bool trackpad_swipe_enabled = false;
  // The content may be pulled below its top.
  bool enable_pull_to_refresh = false;
  // The rubber band's scale m, in points.
  double span_vertical_pull_to_refresh = 100;
  std::weak_ptr<OVLScrollViewProtocol> scroll_delegatex;
  // The gap between the vertical knob and the right edge.
  double span_vertical_knob_from_right = 1;
  ::knob_visibility knob_visibility = ::knob_visibility::all;
  // The content's size, kept equal to the document's.
  nova::layer::Size content_size;
  // A horizontal trackpad gesture goes on.
  bool horizontal_trackpad = false;
  // The pull-back runs: the rest of the gesture's wheel events are ignored.
  bool ending_pull_to_refresh = false;

  // The base set-up, then setup_layers.
  void setup_layer() override;

  // Pull to refresh on; the layer sits in the scroller just above the content's top, and m
  // becomes its height − 20.
  virtual void add_pull_to_refresh_view(const std::shared_ptr<OVLView>& layer);
  // The layers, their places and looks, and the observation of the scroll view's bounds.
  virtual void setup_layers();
  // (max(0, origin x), max(0, origin y), the scroller's size).
  virtual nova::layer::Rect visible_rect() const;
  // Content pulled below its top: it snaps back to the top and the delegate hears of the refresh.
  virtual void check_pull_to_refresh();
  // Content pulled below its top: a 0.2 s animation back to the top, then the delegate hears of
  // the refresh; the rest of the gesture is ignored.
  virtual void end_pull_to_refresh();

  // The one way to move the content: clamped, in whole points, animated (0.25 s, reported when
  // it ends with the requested point) or at once (reported at once).
  void scroll_to_point(scroll_source source, bool animated, double x, double y);
  // The origin as given, unclamped, reported when it changed.
  void set_scroll_origin(scroll_source source, bool finished, double x, double y);
  // The point a scroll to (x, y) lands on, or none when that is where the content is.
  std::optional<nova::layer::Point> clamped_scroll_point(double x, double y) const;
  // A wheel or trackpad step of (dx, dy) points, with the rubber band while pulled.
  void scroll_by_delta(scroll_source source, const OVLEvent* event, bool animated, bool phased, double dx,
                       double dy);
  // The knobs' places for the current origin.
  void update_knobs();
  // The knobs fade in when there is something to scroll along their axis and out when not;
  // knob_visibility hides knobs for good.
  void update_knob_visibility();
  // The origin a knob's place stands for.
  nova::layer::Point knob_scroll_point(const OVLDragView& knob) const;
  // Puts a layer into the document (at an index, or at the end); answers its index.
  std::uint32_t insert_document_sublayer(const std::shared_ptr<OVLView>& layer, std::uint32_t index, bool fit);
  // The document and content_size become as large as the document's sublayers reach.
  void fit_document_to_content();
  // What runs end_scrolling_delay after the last wheel event without a phase.
  void end_scrolling();

  // The current scroll origin (a component that is not finite counts as 0).
  nova::layer::Point scroll_origin() const;
  double vertical_overflow() const;
  double horizontal_overflow() const;

  bool accepts_scroll_wheel(const OVLEvent& event) override;
  void scroll_wheel(const OVLEvent& event) override;
  void bounds_changed() override;
  void did_drag(OVLDragView& knob) override;

 private:
  // The trackpad swipe hand-off; true when the event ended there.
  bool hand_off_swipe(const OVLEvent& event);
  // The rubber band's y for a step from `by` to `y`.
  double rubber_band(const OVLEvent* event, bool phased, double by, double y) const;
  void schedule_end_scrolling();
  void set_knob_opacity(OVLKnobView& knob, bool shown);

  std::shared_ptr<nova::ScheduledWork> pending_end_scrolling_;
};
