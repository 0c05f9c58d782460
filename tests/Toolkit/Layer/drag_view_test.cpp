// Drag views moved by drag events as the hosting controller delivers them: along their axis,
// kept inside their superlayer unless allowed out, and the callbacks after every move.
#include "support/LayerRig.h"

#include "Toolkit/Layer/OVLDragView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nova::layer::Point;
using nova::layer::Rect;

namespace {

class DragViewTest : public nova::test::LayerRig {
 protected:
  // A drag view in a 200 × 100 superlayer.
  std::shared_ptr<OVLDragView> drag_view(const Rect& frame) {
    auto view = OVLView::make<OVLDragView>();
    view->set_frame(frame);
    superlayer->add_sublayer(view);
    return view;
  }
  static OVLEvent at(OVLEventKind kind, Point point) {
    OVLEvent e;
    e.kind = kind;
    e.point = point;
    return e;
  }
  // A drag from (100, 50) through the pointer offsets given.
  static void drag(OVLDragView& view, const std::vector<Point>& offsets) {
    const Point start{100, 50};
    view.drag_began(at(OVLEventKind::left_mouse_down, start));
    for (Point offset : offsets) {
      view.mouse_dragged(at(OVLEventKind::left_mouse_dragged, {start.x + offset.x, start.y + offset.y}));
    }
    view.drag_ended(at(OVLEventKind::left_mouse_up, start));
  }

  std::shared_ptr<nova::layer::Layer> superlayer = add({0, 0, 200, 100});
};

TEST_F(DragViewTest, ALayerMovesAlongItsAxisAndStaysInsideItsSuperlayerUnlessAllowedOut) {
  struct Case {
    const char* what;
    ovl_drag type;
    bool can_leave;
    Rect frame;
    std::vector<Point> offsets;
    Point end;
  };
  const Case cases[] = {
      {"vertical, diagonally", ovl_drag::vertical, false, {40, 40, 20, 20}, {{30, 10}}, {40, 50}},
      {"horizontal, diagonally", ovl_drag::horizontal, false, {40, 40, 20, 20}, {{30, 10}}, {70, 40}},
      {"free", ovl_drag::free, false, {40, 40, 20, 20}, {{30, 10}}, {70, 50}},
      {"far down", ovl_drag::vertical, false, {40, 40, 20, 20}, {{0, 500}}, {40, 80}},
      {"far up", ovl_drag::vertical, false, {40, 40, 20, 20}, {{0, -500}}, {40, 0}},
      {"back at once from the clamp", ovl_drag::vertical, false, {40, 40, 20, 20}, {{0, 500}, {0, 490}}, {40, 70}},
      {"far right", ovl_drag::horizontal, false, {40, 40, 20, 20}, {{500, 0}}, {180, 40}},
      {"down, allowed out", ovl_drag::vertical, true, {40, 40, 20, 20}, {{0, 500}}, {40, 540}},
      {"up, allowed out", ovl_drag::vertical, true, {40, 40, 20, 20}, {{0, -500}}, {40, -460}},
      {"taller than its superlayer, down", ovl_drag::vertical, false, {0, 0, 20, 150}, {{0, 10}}, {0, -50}},
      {"taller than its superlayer, up", ovl_drag::vertical, false, {0, 0, 20, 150}, {{0, -10}}, {0, -50}},
  };
  for (const auto& c : cases) {
    auto view = drag_view(c.frame);
    view->drag_type = c.type;
    view->canDragOutOfSuperYiew = c.can_leave;
    drag(*view, c.offsets);
    EXPECT_EQ(view->frame().origin, c.end) << c.what;
    EXPECT_EQ(view->frame().size, c.frame.size) << c.what;
    EXPECT_FALSE(view->my_is_dragging) << c.what;
    view->remove_from_superlayer();
  }
}

class Delegate : public OVLDragViewProtocol {
 public:
  std::vector<std::string>* trace = nullptr;
  void did_drag(OVLDragView& view) override {
    trace->push_back("delegate y=" + std::to_string(static_cast<int>(view.frame().min_y())));
  }
};

TEST_F(DragViewTest, TheBlockRunsBeforeTheDelegateOncePerDragEventEvenWhenTheClampHeld) {
  std::vector<std::string> trace;
  auto view = drag_view({40, 80, 20, 20});
  view->drag_type = ovl_drag::vertical;
  auto delegate = std::make_shared<Delegate>();
  delegate->trace = &trace;
  view->drag_delegatex = delegate;
  view->dragged_block = [&](OVLDragView& moved) {
    EXPECT_EQ(&moved, view.get());
    trace.push_back("block y=" + std::to_string(static_cast<int>(moved.frame().min_y())));
  };
  drag(*view, {{0, 10}, {0, 20}, {0, -10}});
  EXPECT_EQ(trace, (std::vector<std::string>{"block y=80", "delegate y=80", "block y=80", "delegate y=80",
                                             "block y=50", "delegate y=50"}));
  EXPECT_EQ(view->my_startDragPoint, (Point{100, 50}));
  EXPECT_EQ(view->my_previousDragPoint, (Point{100, 40}));
}

}  // namespace
