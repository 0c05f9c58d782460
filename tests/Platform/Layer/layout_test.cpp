// Autoresizing masks and the constraint layout, and when layout runs.
#include "support/LayerRig.h"

#include "Platform/Layer/Autoresizing.h"
#include "Platform/Layer/Constraint.h"
#include "Platform/Layer/ConstraintLayoutManager.h"

#include <gtest/gtest.h>

using nova::layer::Constraint;
using nova::layer::ConstraintAttribute;
using nova::layer::Rect;

namespace {

class LayoutTest : public nova::test::LayerRig {
 protected:
  // A constraint sets its attribute to the source's attribute times scale plus offset. A scale of
  // 0 makes it a constant: height with scale 0 and offset 40 is 40, however high the superlayer
  // is.
  static std::shared_ptr<const Constraint> constraint(ConstraintAttribute attribute, std::string source,
                                                      ConstraintAttribute source_attribute, double scale,
                                                      double offset) {
    return std::make_shared<Constraint>(attribute, std::move(source), source_attribute, scale, offset);
  }
};

// A mask names the parts that may give. With the left margin flexible, the 100 points of growth go
// there: x goes from 10 to 110 while the width stays 50 and the right distance stays 240. Masks
// act inside set_frame, whereas constraints wait for the commit, so the banner is seen in between
// with the mask's height.
TEST_F(LayoutTest, MasksKeepTheirDistancesWhenTheSuperlayerGrowsAndConstraintsApplyAfterThem) {
  auto super = add({0, 0, 300, 200});
  super->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  struct Case {
    unsigned mask;
    Rect before;
    Rect after;  // the superlayer grows by 100 × 100
  };
  const Case cases[] = {
      {nova::layer::autoresize_min_x_margin, {10, 10, 50, 20}, {110, 10, 50, 20}},   // right distance kept
      {nova::layer::autoresize_min_y_margin, {10, 150, 50, 20}, {10, 250, 50, 20}},  // bottom distance kept
      {nova::layer::autoresize_width | nova::layer::autoresize_height, {10, 10, 280, 180}, {10, 10, 380, 280}},
      {nova::layer::autoresize_none, {10, 10, 50, 20}, {10, 10, 50, 20}},
  };
  std::vector<std::shared_ptr<nova::layer::Layer>> layers;
  for (const auto& c : cases) {
    layers.push_back(add(c.before, super));
    layers.back()->set_autoresizing_mask(c.mask);
  }
  // Both sizable, and 40 high by a constraint.
  auto banner = add({10, 10, 280, 180}, super);
  banner->set_autoresizing_mask(18);
  banner->add_constraint(constraint(ConstraintAttribute::height, "superlayer", ConstraintAttribute::height, 0, 40));
  commit_built();
  // The superlayer has not changed size yet, so the mask has done nothing; the drop from 180 to 40
  // is the constraint's work at the first commit.
  EXPECT_EQ(banner->frame(), (Rect{10, 10, 280, 40}));

  super->set_frame({0, 0, 400, 300});
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(layers[i]->frame(), cases[i].after) << "case " << i;
  // The mask adds the 100 points of growth to the constrained height of 40, not to the 180 the
  // banner was created with.
  EXPECT_EQ(banner->frame(), (Rect{10, 10, 380, 140})) << "the mask applies at once";
  commit_built();
  EXPECT_EQ(banner->frame(), (Rect{10, 10, 380, 40})) << "the constraint applies after it, at the commit";
}

// Each flexible part takes the share of the change that its old size has in the sum of the
// flexible parts. The second call shrinks the height by 20 with just the top margin flexible. That
// margin is 60 - 50 = 10, since it counts from the origin at 50, and it becomes -10, so y is 40: a
// margin may go below zero.
TEST_F(LayoutTest, FlexiblePartsShareTheChangeInProportion) {
  // Left margin 100 and width 200 flexible, right 0: the 300 points of growth go 100 and 200.
  Rect frame = nova::layer::autoresized_frame({100, 0, 200, 10}, 1 | 2, {0, 0, 300, 10}, {0, 0, 600, 10});
  EXPECT_EQ(frame, (Rect{200, 0, 400, 10}));
  // A shrinking superlayer, and a scrolled one (its origin is where margins are measured from).
  EXPECT_EQ(nova::layer::autoresized_frame({10, 60, 80, 20}, 8, {0, 50, 100, 100}, {0, 50, 100, 80}),
            (Rect{10, 40, 80, 20}));
}

// The manager works out an order from the sources, so a layer may depend on a sibling added after
// it. The icon is centred at 50 with height 24, which gives y 38. The label then runs from 8 + 24
// + 6 = 38 to 300 - 10 = 290, a width of 252.
TEST_F(LayoutTest, SiblingConstraintsAndBothEdgesPlaceALayer) {
  auto super = add({0, 0, 300, 100});
  super->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  // Added before the sibling it follows: the sibling is placed first all the same.
  auto label = add({0, 0, 10, 10}, super);
  auto icon = add({0, 0, 10, 10}, super);
  icon->set_name("icon");
  icon->set_constraints({
      constraint(ConstraintAttribute::min_x, "superlayer", ConstraintAttribute::min_x, 1, 8),
      constraint(ConstraintAttribute::width, "superlayer", ConstraintAttribute::width, 0, 24),
      constraint(ConstraintAttribute::mid_y, "superlayer", ConstraintAttribute::mid_y, 1, 0),
      constraint(ConstraintAttribute::height, "superlayer", ConstraintAttribute::height, 0, 24),
  });
  label->set_constraints({
      constraint(ConstraintAttribute::min_x, "icon", ConstraintAttribute::max_x, 1, 6),
      constraint(ConstraintAttribute::max_x, "superlayer", ConstraintAttribute::max_x, 1, -10),
      constraint(ConstraintAttribute::min_y, "superlayer", ConstraintAttribute::min_y, 1, 0),
      constraint(ConstraintAttribute::max_y, "superlayer", ConstraintAttribute::max_y, 1, 0),
      constraint(ConstraintAttribute::min_x, "nobody", ConstraintAttribute::min_x, 1, 500),  // no such sibling
  });
  commit_built();
  EXPECT_EQ(icon->frame(), (Rect{8, 38, 24, 24}));
  // The constraint to "nobody" was left out: had it counted, it would have asked for a left edge
  // at 500 or beyond.
  EXPECT_EQ(label->frame(), (Rect{38, 0, 252, 100}));

  // The sibling moves: its dependant follows at the next commit.
  icon->set_constraints({
      constraint(ConstraintAttribute::min_x, "superlayer", ConstraintAttribute::min_x, 1, 20),
      constraint(ConstraintAttribute::width, "superlayer", ConstraintAttribute::width, 0, 24),
  });
  commit_built();
  // The new list replaced the icon's old one, so its left edge is 20 and no longer 8, and the
  // label starts at 20 + 24 + 6 = 50.
  EXPECT_EQ(label->frame().min_x(), 50);

  // Laying out needs no commit when asked for.
  super->set_frame({0, 0, 400, 100});
  super->layout_if_needed();
  // The superlayer's new right edge at 400 less 10, with no commit in between.
  EXPECT_EQ(label->frame().max_x(), 390);
}

// Constraints are worked out in the superlayer's own coordinates, where its top edge is at the
// bounds' origin. With the origin at y 40 the layer lands at 40 + 5 = 45, and seen from the root
// it is still 5 below the top, because the scroll takes the 40 away again.
TEST_F(LayoutTest, ConstraintsToTheSuperlayerFollowItsBoundsOrigin) {
  auto super = add({0, 0, 300, 100});
  super->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  auto pinned = add({0, 0, 10, 10}, super);
  pinned->add_constraint(constraint(ConstraintAttribute::min_y, "superlayer", ConstraintAttribute::min_y, 1, 5));
  super->set_bounds({0, 40, 300, 100});
  // Layout is asked for outright, so the test does not depend on a change of the bounds' origin
  // asking for it.
  super->set_needs_layout();
  commit_built();
  EXPECT_EQ(pinned->frame().min_y(), 45);
  EXPECT_EQ(pinned->convert_point_to({0, 0}, root.get()).y, 5);
}

}  // namespace
