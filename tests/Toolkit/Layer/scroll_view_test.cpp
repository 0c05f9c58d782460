// The layer scroll view on a manual clock: clamping, animated and immediate scrolls, the knobs,
// wheel and trackpad steps, the rubber band of a pull to refresh and its end, the swipe hand-off
// and the resize rule. The content is 1000 points high in a 400-point view (Ov = 600).
#include "support/LayerRig.h"

#include "Toolkit/Layer/OVLScrollView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using nova::layer::Point;
using nova::layer::Rect;

namespace {

struct Report {
  scroll_source source;
  bool finished;
  double x;
  double y;
  friend bool operator==(const Report&, const Report&) = default;
};

std::ostream& operator<<(std::ostream& out, const Report& r) {
  return out << "(" << static_cast<int>(r.source) << ", " << r.finished << ", " << r.x << ", " << r.y << ")";
}

class ScrollDelegate : public OVLScrollViewProtocol {
 public:
  std::vector<Report> scrolls;
  int refreshes = 0;
  std::vector<std::string> swipes;

  void scroll_view_did_scroll(scroll_source source, bool finished, double x, double y) override {
    scrolls.push_back({source, finished, x, y});
  }
  void scroll_view_pull_to_refresh() override { ++refreshes; }
  void scroll_view_swipe_began(const OVLEvent&) override { swipes.push_back("began"); }
  void scroll_view_swipe_changed(const OVLEvent&) override { swipes.push_back("changed"); }
  void scroll_view_swipe_ended(const OVLEvent&) override { swipes.push_back("ended"); }
};

class ScrollViewTest : public nova::test::LayerRig {
 protected:
  ScrollViewTest() { build(1000, 400); }

  void build(double content_height, double content_width) {
    view = OVLView::make<OVLScrollView>();
    view->set_frame({0, 0, 400, 400});
    root->add_sublayer(view);
    auto content = OVLView::make();
    content->set_frame({0, 0, content_width, content_height});
    EXPECT_EQ(view->insert_document_sublayer(content, 0, true), 0u);
    view->fit_document_to_content();
    view->scroll_delegatex = delegate;
    commit_built();
  }

  double origin_y() const { return view->scroll_origin().y; }
  void go_to(double x, double y) {
    view->set_scroll_origin(scroll_source::code, false, x, y);
    delegate->scrolls.clear();
  }

  // A classic wheel event, and a trackpad event in a phase (momentum without one).
  static OVLEvent wheel(double delta_y, std::uint32_t modifiers = 0) {
    OVLEvent e;
    e.kind = OVLEventKind::scroll_wheel;
    e.delta_y = delta_y;
    e.modifiers = modifiers;
    return e;
  }
  static OVLEvent trackpad(OVLEventPhase phase, double delta_y, OVLEventPhase momentum = OVLEventPhase::none) {
    OVLEvent e = wheel(delta_y);
    e.unit = OVLScrollUnit::surface;
    e.source = OVLScrollSource::touchpad;
    e.phase = phase;
    e.momentum_phase = momentum;
    e.scrolling_delta_y = delta_y * 8;
    return e;
  }
  // The pull layer of the message list: 60 points high, so m = 40.
  void add_pull_view() {
    auto pull = OVLView::make();
    pull->set_frame({0, 0, 100, 60});
    view->add_pull_to_refresh_view(pull);
    EXPECT_EQ(pull->frame(), (Rect{0, -60, 400, 60}));
    EXPECT_EQ(pull->superlayer(), view->scroller.get());
    EXPECT_EQ(view->span_vertical_pull_to_refresh, 40);
  }

  std::shared_ptr<ScrollDelegate> delegate = std::make_shared<ScrollDelegate>();
  std::shared_ptr<OVLScrollView> view;
};

TEST_F(ScrollViewTest, TheLayersAndKnobsAreSetUp) {
  EXPECT_EQ(view->content_size, (nova::layer::Size{400, 1000}));
  EXPECT_EQ(view->document->frame(), (Rect{0, 0, 400, 1000}));
  EXPECT_EQ(view->scroller->frame(), (Rect{0, 0, 400, 400})) << "the scroller follows the view's size";
  EXPECT_EQ(view->vertical_knob->frame(), (Rect{393, 0, 6, 40}));
  EXPECT_EQ(view->horizontal_knob->frame(), (Rect{0, 394, 40, 6}));
  EXPECT_EQ(view->vertical_knob->opacity(), 1);
  EXPECT_EQ(view->horizontal_knob->opacity(), 0) << "nothing to scroll sideways";
  EXPECT_EQ(view->vertical_overflow(), 600);
  EXPECT_EQ(view->horizontal_overflow(), 0);
}

TEST_F(ScrollViewTest, ScrollsAreClampedToWholePointsInsideTheContent) {
  struct Case {
    bool pull;
    Point to;
    Point end;
  };
  const Case cases[] = {
      {false, {0, 700}, {0, 600}}, {false, {0, -50}, {0, 0}},    {true, {0, -50}, {0, -50}},
      {false, {0, 300.7}, {0, 300}}, {false, {50, 100}, {0, 100}}, {true, {-5, 600}, {0, 600}},
  };
  for (const auto& c : cases) {
    go_to(0, 10);
    view->enable_pull_to_refresh = c.pull;
    view->scroll_to_point(scroll_source::code, false, c.to.x, c.to.y);
    EXPECT_EQ(view->scroll_origin(), c.end) << c.to.x << ", " << c.to.y;
    EXPECT_EQ(delegate->scrolls, (std::vector<Report>{{scroll_source::code, false, c.end.x, c.end.y}}));
  }
  // Where the content already is: no change and no report.
  delegate->scrolls.clear();
  view->scroll_to_point(scroll_source::code, false, 0, 900);
  EXPECT_TRUE(delegate->scrolls.empty());
  EXPECT_EQ(view->visible_rect(), (Rect{0, 600, 400, 400}));
}

TEST_F(ScrollViewTest, AnAnimatedScrollReportsTheRequestedPointWhenItEnds) {
  view->scroll_to_point(scroll_source::code, true, 0, 700);
  EXPECT_EQ(origin_y(), 600);
  EXPECT_TRUE(view->scroller->has_animations());
  frame_after(0.2);
  EXPECT_TRUE(delegate->scrolls.empty()) << "no report while it moves";
  frame_after(0.05);
  EXPECT_EQ(delegate->scrolls, (std::vector<Report>{{scroll_source::code, true, 0, 700}}));
  EXPECT_EQ(origin_y(), 600);
}

TEST_F(ScrollViewTest, TheKnobShowsTheOriginAndDraggingItScrolls) {
  view->scroll_to_point(scroll_source::code, false, 0, 300);
  EXPECT_EQ(view->vertical_knob->frame(), (Rect{393, 180, 6, 40})) << "360 × 300 / 600";

  view->scroll_to_point(scroll_source::code, false, 0, 0);
  ASSERT_EQ(view->vertical_knob->frame().min_y(), 0);
  delegate->scrolls.clear();
  OVLEvent e;
  e.kind = OVLEventKind::left_mouse_down;
  e.point = {396, 10};
  view->vertical_knob->drag_began(e);
  e.kind = OVLEventKind::left_mouse_dragged;
  e.point = {380, 190};
  view->vertical_knob->mouse_dragged(e);
  EXPECT_EQ(view->vertical_knob->frame(), (Rect{393, 180, 6, 40})) << "only vertically";
  EXPECT_EQ(origin_y(), 300);
  EXPECT_EQ(delegate->scrolls, (std::vector<Report>{{scroll_source::knob, false, 0, 300}}));
}

TEST_F(ScrollViewTest, AWheelTickMovesTwelvePointsATrackpadEventEight) {
  struct Case {
    const char* what;
    OVLEvent event;
    double y;
  };
  const Case cases[] = {
      {"wheel notch down", wheel(-1), 112},
      {"wheel notch up", wheel(1), 88},
      {"trackpad", trackpad(OVLEventPhase::changed, -1), 108},
      {"momentum", trackpad(OVLEventPhase::none, -1, OVLEventPhase::changed), 108},
  };
  for (const auto& c : cases) {
    go_to(0, 100);
    view->scroll_wheel(c.event);
    EXPECT_EQ(origin_y(), c.y) << c.what;
  }
}

TEST_F(ScrollViewTest, AltScrollsSidewaysWhenTheContentIsWider) {
  build(1000, 1000);
  go_to(100, 0);
  view->scroll_wheel(wheel(-1, ovl_modifier_option));
  EXPECT_EQ(view->scroll_origin(), (Point{88, 0}));
  view->scroll_wheel(wheel(-1));
  EXPECT_EQ(view->scroll_origin(), (Point{88, 12}));

  build(1000, 400);
  go_to(0, 0);
  view->scroll_wheel(wheel(-1, ovl_modifier_option));
  EXPECT_EQ(view->scroll_origin(), (Point{0, 12})) << "no wider content: Alt scrolls as usual";
}

TEST_F(ScrollViewTest, AWheelPullIsDampedAndSnapsBackAfterTheLastTick) {
  add_pull_view();
  const double m = 40;
  view->scroll_wheel(wheel(1));
  EXPECT_EQ(origin_y(), -12) << "the first step past the top moves by the raw delta";
  for (int tick = 0; tick < 3; ++tick) {
    const double raw = origin_y() - 12;
    view->scroll_wheel(wheel(1));
    EXPECT_EQ(origin_y(), std::floor(-1.7 * m * std::log10(std::abs(raw) / m + 1))) << "tick " << tick;
    no_frame_for(0.3);
    EXPECT_LT(origin_y(), 0) << "each tick sets the end again";
  }
  EXPECT_EQ(delegate->refreshes, 0);
  no_frame_for(0.1);
  EXPECT_EQ(origin_y(), 0);
  EXPECT_EQ(delegate->refreshes, 1);
  no_frame_for(1);
  EXPECT_EQ(delegate->refreshes, 1);
}

// A pull layer only as tall as its extra (m = 0) leaves nothing to pull: the origin stays at the
// top and finite.
TEST_F(ScrollViewTest, APullLayerWithoutRoomNeverPulls) {
  auto pull = OVLView::make();
  pull->set_frame({0, 0, 100, 20});
  view->add_pull_to_refresh_view(pull);
  ASSERT_EQ(view->span_vertical_pull_to_refresh, 0);
  for (int tick = 0; tick < 3; ++tick) {
    view->scroll_wheel(wheel(1));
    EXPECT_EQ(origin_y(), 0) << "tick " << tick;
  }
}

TEST_F(ScrollViewTest, AReleasedTrackpadPullGoesBackThenRefreshesAndTheMomentumAfterIsIgnored) {
  add_pull_view();
  const double big_m = 60;
  view->scroll_wheel(trackpad(OVLEventPhase::began, 1));
  EXPECT_EQ(origin_y(), -8);
  view->scroll_wheel(trackpad(OVLEventPhase::changed, 1));
  EXPECT_EQ(origin_y(), std::floor(-3 * big_m * std::log10(16 / big_m + 1)));
  view->scroll_wheel(trackpad(OVLEventPhase::ended, 0));
  EXPECT_TRUE(view->ending_pull_to_refresh);
  EXPECT_EQ(origin_y(), 0) << "the pull-back's end";
  frame_after(0.1);
  EXPECT_EQ(delegate->refreshes, 0);
  frame_after(0.1);
  EXPECT_EQ(delegate->refreshes, 1);

  frame_after(1);
  const auto reports = delegate->scrolls.size();
  for (double delta : {1.0, -1.0}) {
    view->scroll_wheel(trackpad(OVLEventPhase::none, delta, OVLEventPhase::changed));
    EXPECT_EQ(origin_y(), 0);
  }
  frame_after(1);
  EXPECT_EQ(delegate->scrolls.size(), reports);
  EXPECT_EQ(delegate->refreshes, 1);

  // The next gesture scrolls again.
  view->scroll_wheel(trackpad(OVLEventPhase::began, -1));
  EXPECT_FALSE(view->ending_pull_to_refresh);
  EXPECT_EQ(origin_y(), 8);
}

TEST_F(ScrollViewTest, MomentumAboveTheTopStopsThereAndNeverPulls) {
  add_pull_view();
  view->scroll_wheel(trackpad(OVLEventPhase::none, 3, OVLEventPhase::began));
  view->scroll_wheel(trackpad(OVLEventPhase::none, 3, OVLEventPhase::changed));
  EXPECT_EQ(origin_y(), 0);
  frame_after(1);
  EXPECT_TRUE(delegate->scrolls.empty());
  EXPECT_EQ(delegate->refreshes, 0);
}

TEST_F(ScrollViewTest, WithSwipesOnAMostlyHorizontalGestureGoesToTheDelegate) {
  view->trackpad_swipe_enabled = true;
  go_to(0, 100);
  auto sideways = [](OVLEventPhase phase, double dx, double dy) {
    OVLEvent e = trackpad(phase, dy / 8);
    e.scrolling_delta_x = dx;
    e.delta_x = dx / 8;
    return e;
  };
  view->scroll_wheel(sideways(OVLEventPhase::began, 10, 2));
  view->scroll_wheel(sideways(OVLEventPhase::changed, 5, 3));
  EXPECT_TRUE(view->horizontal_trackpad);
  view->scroll_wheel(sideways(OVLEventPhase::ended, 0, 0));
  EXPECT_EQ(delegate->swipes, (std::vector<std::string>{"began", "changed", "ended"}));
  EXPECT_FALSE(view->horizontal_trackpad);
  EXPECT_EQ(origin_y(), 100) << "a swipe does not scroll";

  // A gesture that starts vertically scrolls.
  view->scroll_wheel(sideways(OVLEventPhase::began, 2, -16));
  EXPECT_EQ(origin_y(), 116);
  EXPECT_EQ(delegate->swipes.size(), 3u);
}

TEST_F(ScrollViewTest, KnobVisibilityHidesKnobsForGoodAndDecidesWhatScrolls) {
  OVLEvent e = wheel(-1);
  EXPECT_FALSE(view->accepts_scroll_wheel(e)) << "all: only content larger both ways";
  view->knob_visibility = knob_visibility::vertical;
  view->update_knob_visibility();
  EXPECT_TRUE(view->horizontal_knob->hidden());
  EXPECT_FALSE(view->vertical_knob->hidden());
  EXPECT_TRUE(view->accepts_scroll_wheel(e));
  view->scroll_enabled = false;
  EXPECT_FALSE(view->accepts_scroll_wheel(e));
  view->scroll_enabled = true;

  view->knob_visibility = knob_visibility::all;
  view->update_knob_visibility();
  EXPECT_TRUE(view->horizontal_knob->hidden()) << "a hidden knob is never shown again";

  view->knob_visibility = knob_visibility::none;
  view->update_knob_visibility();
  EXPECT_TRUE(view->vertical_knob->hidden());
  EXPECT_TRUE(view->accepts_scroll_wheel(e));
  view->scroll_to_point(scroll_source::code, false, 0, 300);
  EXPECT_EQ(view->vertical_knob->frame().min_y(), 0) << "none keeps the knobs where they are";
}

TEST_F(ScrollViewTest, AViewGrownTallerThanItsContentReturnsToTheTop) {
  view->knob_visibility = knob_visibility::vertical;
  view->scroll_to_point(scroll_source::code, false, 0, 300);
  delegate->scrolls.clear();
  view->set_frame({0, 0, 400, 1200});
  EXPECT_EQ(origin_y(), 0);
  EXPECT_EQ(delegate->scrolls, (std::vector<Report>{{scroll_source::resize, false, 0, 0}}));
  EXPECT_EQ(view->scroller->frame(), (Rect{0, 0, 400, 1200}));
  EXPECT_EQ(view->vertical_knob->opacity(), 0) << "nothing left to scroll";
  EXPECT_FALSE(view->accepts_scroll_wheel(wheel(-1)));
}

}  // namespace
