// The base view: its construction, the tree walks under the all-views rule, the host's scale
// and appearance, the action lookup and the bounds observation.
#include "support/LayerRig.h"

#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/GradientLayer.h"
#include "Platform/Layer/TextLayer.h"
#include "Platform/Layer/Transaction.h"
#include "Toolkit/Layer/OVLAppearance.h"
#include "Toolkit/Layer/OVLHostView.h"
#include "Toolkit/Layer/OVLView.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using nova::layer::Rect;

namespace {

// A host layer on the rig's host, as the hosting controller sets one up.
class OVLViewTest : public nova::test::LayerRig {
 protected:
  OVLViewTest() {
    hosted->set_frame({0, 0, 400, 300});
    hosted->nsview = host;
    hosted->set_nsview_recursively(host);
    root->add_sublayer(hosted);
  }

  std::shared_ptr<OVLHostView> hosted = OVLView::make<OVLHostView>();
};

class DragView : public OVLView {
 public:
  bool accepts_drag(const OVLEvent&) override { return true; }
};

class BoundsCounter : public OVLView {
 public:
  void setup_layer() override {
    OVLView::setup_layer();
    observe_bounds();
    observe_bounds();  // once is enough
  }
  void bounds_changed() override { ++calls; }
  int calls = 0;
};

class DarkHook : public OVLView {
 public:
  void dark_mode_changed() override { seen.push_back(dark_mode); }
  std::vector<bool> seen;
};

std::vector<OVLView*> raw(const std::vector<std::shared_ptr<OVLView>>& views) {
  std::vector<OVLView*> pointers;
  for (const auto& v : views) pointers.push_back(v.get());
  return pointers;
}

TEST_F(OVLViewTest, MakingAViewGivesTheDefaultsThenItsSetUp) {
  auto view = OVLView::make();
  EXPECT_TRUE(view->masks_to_bounds());
  EXPECT_EQ(view->contents_scale(), 2.0);
  EXPECT_FALSE(view->dark_mode || view->disable_implicit_animation || view->my_first_responder ||
               view->my_is_dragging || view->my_mouse_is_over || view->registered_bound_listener);
  EXPECT_TRUE(view->nsview.expired());

  auto top = OVLView::make<OVLHostView>();
  EXPECT_EQ(top->autoresizing_mask(), nova::layer::autoresize_width | nova::layer::autoresize_height);
  EXPECT_TRUE(top->masks_to_bounds());
  EXPECT_EQ(top->contents_scale(), 2.0);
  EXPECT_TRUE(top->disable_implicit_animation);
}

TEST_F(OVLViewTest, AButtonLikeTreeListsBaseLabelOverlayAndTheLabelsTextLayerEndsTheWalk) {
  auto button = OVLView::make();
  auto base = OVLView::make();
  auto overlay = OVLView::make();
  auto label = OVLView::make();
  button->add_sub_view(base);
  button->add_sub_view(overlay);
  base->add_sub_view(label);
  label->add_sublayer(nova::layer::TextLayer::create());
  EXPECT_EQ(raw(button->sub_views()), (std::vector<OVLView*>{base.get(), label.get(), overlay.get()}));
  EXPECT_TRUE(label->sub_views().empty());
}

TEST_F(OVLViewTest, AGradientBesideALabelHidesTheLabelFromTheWalksAndFromTheHost) {
  auto parent = OVLView::make();
  auto label = OVLView::make();
  parent->add_sublayer(nova::layer::GradientLayer::create());
  parent->add_sub_view(label);
  EXPECT_TRUE(parent->sub_views().empty());
  parent->set_nsview_recursively(host);
  EXPECT_TRUE(label->nsview.expired());

  // Without the gradient the host reaches every level, with the window's scale.
  auto clean = OVLView::make();
  auto child = OVLView::make();
  auto grandchild = OVLView::make();
  clean->add_sub_view(child);
  child->add_sub_view(grandchild);
  clean->set_nsview_recursively(host);
  EXPECT_TRUE(clean->nsview.expired()) << "the caller sets the layer's own host";
  EXPECT_EQ(grandchild->nsview.lock(), host);
  EXPECT_EQ(grandchild->contents_scale(), 1.0);
  clean->set_nsview_recursively(nullptr);  // no host: nothing happens
  EXPECT_EQ(grandchild->nsview.lock(), host);
}

TEST_F(OVLViewTest, APlainViewRefusesMouseDownAndOneThatAcceptsDragsTakesIt) {
  OVLEvent event;
  event.kind = OVLEventKind::left_mouse_down;
  auto plain = OVLView::make();
  auto drag = OVLView::make<DragView>();
  EXPECT_FALSE(plain->accepts_mouse_down(event));
  EXPECT_TRUE(drag->accepts_mouse_down(event));
  drag->drag_began(event);
  EXPECT_TRUE(drag->my_is_dragging);
  drag->drag_ended(event);
  EXPECT_FALSE(drag->my_is_dragging);
  EXPECT_FALSE(plain->key_down(event));
  EXPECT_EQ(plain->menu_for_event(event), nullptr);
}

TEST_F(OVLViewTest, TheScaleIsTheWindowsOrTwoWithoutAHostOrWindow) {
  struct Case {
    bool with_host;
    std::optional<double> window_scale;
    double scale;
  };
  const Case cases[] = {{false, 1.0, 2.0}, {true, 1.0, 1.0}, {true, 2.0, 2.0}, {true, std::nullopt, 2.0}};
  for (const auto& c : cases) {
    auto shown_in = std::make_shared<nova::test::FakeLayerHost>();
    shown_in->scale = c.window_scale;
    auto parent = OVLView::make();
    if (c.with_host) parent->nsview = shown_in;
    auto view = OVLView::make();
    view->set_contents_scale(3.0);
    parent->add_sub_view(view);
    EXPECT_EQ(view->contents_scale(), c.scale) << c.with_host << " " << c.window_scale.value_or(0);
    EXPECT_EQ(view->superlayer(), parent.get());
  }
}

TEST_F(OVLViewTest, TheDarkFlagFollowsTheHostElseTheDesktop) {
  auto view = OVLView::make<DarkHook>();
  view->update_backing();
  OVLAppearance::set_current_provider([] { return true; });
  view->refresh_dark_mode();
  OVLAppearance::set_current_provider(nullptr);
  host->dark = true;
  hosted->add_sub_view(view);
  host->dark = false;
  view->refresh_dark_mode();
  EXPECT_EQ(view->seen, (std::vector<bool>{false, true, true, false}));
}

TEST_F(OVLViewTest, ABoundsChangeIsDrawnMovingUnlessTheHostIsInALiveResizeOrAnimationsAreOff) {
  struct Case {
    const char* name;
    bool live_resize;
    bool disable;
    bool moves;
  };
  const Case cases[] = {
      {"default", false, false, true},
      {"live resize", true, false, false},
      {"disable_implicit_animation", false, true, false},
  };
  for (const auto& c : cases) {
    auto view = OVLView::make();
    view->set_frame({0, 0, 100, 100});
    hosted->add_sub_view(view);
    commit_built();
    host->live_resize = c.live_resize;
    view->disable_implicit_animation = c.disable;
    view->set_bounds({0, 0, 200, 50});
    EXPECT_EQ(view->bounds(), (Rect{0, 0, 200, 50})) << c.name;
    frame_after(0.125);
    if (c.moves) {
      EXPECT_GT(view->drawn_bounds().width(), 100) << c.name;
      EXPECT_LT(view->drawn_bounds().width(), 200) << c.name;
      frame_after(nova::layer::Transaction::default_duration - 0.125 - 0.001);
      EXPECT_TRUE(view->has_animation("bounds")) << c.name;
      frame_after(0.001);
    }
    EXPECT_EQ(view->drawn_bounds(), (Rect{0, 0, 200, 50})) << c.name;
    host->live_resize = false;
  }
}

TEST_F(OVLViewTest, DisablingImplicitAnimationsStopsWhatRunsAndNullsTheFiveActions) {
  auto view = OVLView::make();
  view->set_frame({0, 0, 100, 100});
  hosted->add_sub_view(view);
  commit_built();
  view->set_opacity(0.5);
  ASSERT_TRUE(view->has_animation("opacity"));
  view->disable_implicit_animations();
  EXPECT_TRUE(view->animation_keys().empty());
  EXPECT_TRUE(view->disable_implicit_animation);
  EXPECT_EQ(view->null_actions(),
            (std::set<std::string, std::less<>>{"onOrderIn", "onOrderOut", "sublayers", "contents", "bounds"}));
  view->set_position({10, 10});
  EXPECT_TRUE(view->animation_keys().empty());
}

TEST_F(OVLViewTest, BoundsChangedRunsOncePerChangeOfTheBoundsAndNeverForOtherKeys) {
  auto view = OVLView::make<BoundsCounter>();
  EXPECT_TRUE(view->registered_bound_listener);
  view->set_bounds({0, 0, 10, 10});
  view->set_bounds({0, 0, 10, 10});  // no change
  view->set_frame({5, 5, 20, 20});
  EXPECT_EQ(view->calls, 2);
  view->set_position({100, 100});
  view->set_opacity(0.3);
  view->set_background_color({1, 0, 0, 1});
  view->set_hidden(true);
  EXPECT_EQ(view->calls, 2);
}

TEST_F(OVLViewTest, TheInsertFormPutsTheChildFirstAfterTheSameSteps) {
  auto first = OVLView::make();
  auto image = OVLView::make();
  hosted->add_sub_view(first);
  hosted->add_sub_view_at_back(image);
  EXPECT_EQ(hosted->sublayers().front(), image);
  EXPECT_EQ(image->nsview.lock(), host);
  EXPECT_EQ(image->contents_scale(), 1.0);
}

}  // namespace
