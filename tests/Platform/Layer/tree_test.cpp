// The tree, geometry, hit testing, observation and the host's notifications.
#include "support/LayerRig.h"

#include "Platform/Layer/GradientLayer.h"
#include "Platform/Layer/Image.h"
#include "Platform/Layer/PropertyKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nova::layer::Layer;
using nova::layer::Point;
using nova::layer::Rect;

namespace {

class TreeTest : public nova::test::LayerRig {};

// Adding a layer that already has a superlayer moves it: c leaves the root's list when it becomes
// a's sublayer, so a layer is never in two lists. The root and the host are then found through a.
TEST_F(TreeTest, SublayersKeepInsertionOrderAndMoveBetweenSuperlayers) {
  auto a = add({0, 0, 10, 10});
  auto b = add({0, 0, 10, 10});
  auto c = Layer::create();
  root->insert_sublayer(c, 0);
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{c, a, b}));
  a->add_sublayer(c);
  EXPECT_EQ(root->sublayers(), (std::vector<std::shared_ptr<Layer>>{a, b}));
  EXPECT_EQ(c->superlayer(), a.get());
  EXPECT_EQ(&c->root(), root.get());
  EXPECT_EQ(c->host(), host);
  // Since c is inside a, this would close a loop. The call changes nothing and a stays under the
  // root.
  c->add_sublayer(a);  // an ancestor never becomes a sublayer
  EXPECT_EQ(a->superlayer(), root.get());
  c->remove_from_superlayer();
  EXPECT_EQ(c->superlayer(), nullptr);
  EXPECT_EQ(c->host(), nullptr);
}

// The position is the centre of the frame: 10 + 100 / 2 = 60 and 20 + 50 / 2 = 45. Setting the
// bounds therefore resizes about that point, and a size of 40 × 10 puts the frame's origin at (60
// - 20, 45 - 5) = (40, 40).
TEST_F(TreeTest, FramePositionAndBoundsAreOneGeometry) {
  auto a = add({10, 20, 100, 50});
  EXPECT_EQ(a->position(), (Point{60, 45}));
  EXPECT_EQ(a->bounds(), (Rect{0, 0, 100, 50}));
  a->set_bounds({5, 5, 40, 10});
  EXPECT_EQ(a->frame(), (Rect{40, 40, 40, 10}));
  a->set_frame({0, 0, 20, 20});
  EXPECT_EQ(a->bounds(), (Rect{5, 5, 20, 20})) << "the frame leaves the bounds' origin";
}

// A point enters a sublayer by taking off the frame's origin and adding the bounds' origin.
// Scrolled by 200, (60, 60) becomes (10, 210) in the scroller and (10, 10) in the row, whose frame
// starts at y 200. At y 95 the point is at 245, past the row's end at 240 but still inside the
// scroller.
TEST_F(TreeTest, TheBoundsOriginScrollsTheSublayersForHitTestsAndConversions) {
  auto scroller = add({50, 50, 100, 100});
  auto row = add({0, 200, 100, 40}, scroller);  // below the visible part at first
  EXPECT_EQ(root->hit_test({60, 60}), scroller);
  scroller->set_bounds({0, 200, 100, 100});  // scrolled down 200 points
  EXPECT_EQ(root->hit_test({60, 60}), row);
  EXPECT_EQ(row->convert_point_from({60, 60}, root.get()), (Point{10, 10}));
  EXPECT_EQ(row->convert_point_from({60, 60}, nullptr), (Point{10, 10})) << "the root sits at the host's origin";
  EXPECT_EQ(root->convert_point_from({10, 10}, row.get()), (Point{60, 60}));
  EXPECT_EQ(root->hit_test({60, 95}), scroller) << "rows end where their frames do";
  row->set_hidden(true);
  EXPECT_EQ(root->hit_test({60, 60}), scroller) << "hidden layers are passed over";
  // Outside the root there is no layer to return, so the result is null rather than the root.
  EXPECT_EQ(root->hit_test({500, 10}), nullptr);
}

TEST_F(TreeTest, ObserversHearOnlyTheirKeyAndOnlyRealChanges) {
  auto a = add({0, 0, 10, 10});
  std::vector<std::string> heard;
  auto id = a->add_observer("bounds", [&](std::string_view key) { heard.emplace_back(key); });
  a->set_opacity(0.5);
  // The centre goes to (100, 100), which for a 10 × 10 layer is the very frame set on the next
  // line.
  a->set_position({100, 100});
  a->set_frame({95, 95, 10, 10});  // the same size: the bounds stay
  EXPECT_TRUE(heard.empty());
  a->set_frame({0, 0, 30, 30});
  // Setting the bounds they already have is not a change, so one call is heard and not two.
  a->set_bounds({0, 0, 30, 30});
  EXPECT_EQ(heard, std::vector<std::string>{"bounds"});
  a->remove_observer(id);
  a->set_bounds({0, 0, 1, 1});
  EXPECT_EQ(heard.size(), 1u);
}

// The revision counts changes to what the layer itself draws, so a drawing kept for it stays
// usable while it is moved or scrolled. Colour and corner radius add one each. The host is asked
// to redraw all the same.
TEST_F(TreeTest, TheHostHearsOfDrawnChangesAndTheRevisionIgnoresMoves) {
  auto a = add({0, 0, 10, 10});
  commit_built();
  int redraws = host->redraws;
  auto revision = a->revision();
  a->set_position({50, 50});
  a->set_bounds({0, 20, 10, 10});
  EXPECT_EQ(a->revision(), revision) << "moves and scrolls keep the layer's own drawing";
  a->set_background_color({0, 0, 1, 1});
  a->set_corner_radius(4);
  EXPECT_EQ(a->revision(), revision + 2);
  EXPECT_GT(host->redraws, redraws);
}

TEST_F(TreeTest, PicturesAndGradients) {
  // 2 × 2 pixels at 4 bytes each need 16 bytes, so 15 are refused with null, and so is a width of
  // 0.
  EXPECT_EQ(nova::layer::Image::from_rgba(2, 2, std::vector<std::uint8_t>(15)), nullptr);
  EXPECT_EQ(nova::layer::Image::from_rgba(0, 2, {}), nullptr);
  auto picture = nova::layer::Image::from_rgba(4, 2, std::vector<std::uint8_t>(32, 255), 2.0);
  ASSERT_NE(picture, nullptr);
  // The size is in points: 4 × 2 pixels at a scale of 2 make 2 × 1.
  EXPECT_EQ(picture->size(), (nova::layer::Size{2, 1}));

  auto gradient_layer = nova::layer::GradientLayer::create();
  auto& gradient = *gradient_layer;
  gradient.set_colors({nova::layer::Rgba::white(), nova::layer::Rgba{0.5, 0.5, 0.5, 1}, nova::layer::Rgba::black()});
  // Without locations the stops are spread evenly from 0 to 1, so three colours give a middle stop
  // at 0.5.
  EXPECT_EQ(gradient.stop_locations(), (std::vector<double>{0, 0.5, 1}));
  gradient.set_locations({0, 0.2, 1});
  EXPECT_EQ(gradient.stop_locations(), (std::vector<double>{0, 0.2, 1}));
}

}  // namespace
