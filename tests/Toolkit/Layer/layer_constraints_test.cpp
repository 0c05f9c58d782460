// The layer constraint operations and finding an identified constraint again.
#include "support/LayerRig.h"

#include "Platform/Layer/ConstraintLayoutManager.h"
#include "Toolkit/Layer/OVLCAConstraint.h"
#include "Toolkit/Layer/OVLLayerConstraints.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using nova::layer::ConstraintAttribute;
using nova::layer::Layer;
using nova::layer::Rect;

namespace {

class LayerConstraintsTest : public nova::test::LayerRig {
 protected:
  // A layer in a 300 × 200 superlayer.
  std::shared_ptr<Layer> layer_in_superlayer() {
    super = add({0, 0, 300, 200});
    return add({0, 0, 10, 10}, super);
  }
  std::shared_ptr<Layer> super;
};

TEST_F(LayerConstraintsTest, ScaledSizesAndInsetsLayTheLayerOut) {
  struct Case {
    const char* name;
    void (*apply)(Layer&);
    Rect frame;
  };
  const Case cases[] = {
      {"offset 50 scale 0", [](Layer& l) { match_superlayer_width_scaled(l, 50, 0); }, {0, 0, 50, 10}},
      {"offset 0 scale 0.5", [](Layer& l) { match_superlayer_width_scaled(l, 0, 0.5); }, {0, 0, 150, 10}},
      {"height offset 20 scale 0", [](Layer& l) { match_superlayer_height_scaled(l, 20, 0); }, {0, 0, 10, 20}},
      {"full width", [](Layer& l) { match_superlayer_width(l); }, {0, 0, 300, 10}},
      {"inset 10",
       [](Layer& l) {
         match_superlayer_width_scaled(l, 100, 0);
         pin_max_x_to_superlayer(l, 10);
       },
       {190, 0, 100, 10}},
      {"min x 12", [](Layer& l) { pin_min_x_to_superlayer(l, 12); }, {12, 0, 10, 10}},
      {"centred, 5 right and 10 up",
       [](Layer& l) {
         center_x_in_superlayer(l, 5);
         center_y_in_superlayer(l, -10);
       },
       {150, 85, 10, 10}},
      {"min y 4, max y inset 6",
       [](Layer& l) {
         pin_min_y_to_superlayer(l, "top", 4);
         pin_max_y_to_superlayer(l, std::nullopt, 6);
       },
       {0, 4, 10, 190}},
      {"fill", [](Layer& l) { fill_superlayer(l); }, {0, 0, 300, 200}},
  };
  for (const auto& c : cases) {
    auto layer = layer_in_superlayer();
    c.apply(*layer);
    commit_built();
    EXPECT_EQ(layer->frame(), c.frame) << c.name;
  }
}

TEST_F(LayerConstraintsTest, TheOperationsReturnWhatTheyAddOfTheRightClass) {
  auto layer = layer_in_superlayer();
  auto width = match_superlayer_width(*layer);
  auto top = pin_min_y_to_superlayer(*layer, "banner_top", 8);
  EXPECT_EQ(layer->constraints().size(), 2u);
  EXPECT_EQ(layer->constraints()[0], width);
  EXPECT_EQ(dynamic_cast<const OVLCAConstraint*>(width.get()), nullptr);
  EXPECT_EQ(top->ca_identifier, "banner_top");
  EXPECT_EQ(top->attribute(), ConstraintAttribute::min_y);
  EXPECT_EQ(top->source_name(), "superlayer");

  fill_superlayer(*layer);
  const auto& all = layer->constraints();
  ASSERT_EQ(all.size(), 6u);
  const ConstraintAttribute order[] = {ConstraintAttribute::min_y, ConstraintAttribute::max_y,
                                       ConstraintAttribute::min_x, ConstraintAttribute::max_x};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(all[2 + i]->attribute(), order[i]);
  const auto* first = dynamic_cast<const OVLCAConstraint*>(all[2].get());
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->ca_identifier);
  EXPECT_EQ(dynamic_cast<const OVLCAConstraint*>(all[4].get()), nullptr);
}

TEST_F(LayerConstraintsTest, SiblingsArePlacedByName) {
  auto layer = layer_in_superlayer();
  auto icon = add({100, 0, 20, 20}, super);
  icon->set_name("icon");
  auto left = place_left_of_sibling(*layer, *icon, "gap", 5);
  auto right = add({0, 0, 10, 10}, super);
  place_right_of_sibling(*right, *icon, 7);
  commit_built();
  EXPECT_EQ(layer->frame().max_x(), 95);
  EXPECT_EQ(right->frame().min_x(), 127);
  EXPECT_EQ(left->source_name(), "icon");
}

TEST_F(LayerConstraintsTest, AnExistingLayoutManagerStaysAndALooseLayerGetsNone) {
  auto layer = layer_in_superlayer();
  auto manager = std::make_shared<nova::layer::ConstraintLayoutManager>();
  super->set_layout_manager(manager);
  pin_min_x_to_superlayer(*layer, 3);
  EXPECT_EQ(super->layout_manager(), manager);

  auto loose = Layer::create();
  pin_min_x_to_superlayer(*loose, 30);
  EXPECT_EQ(loose->constraints().size(), 1u);
  auto plain = add({0, 0, 100, 100});
  plain->add_sublayer(loose);
  commit_built();
  EXPECT_EQ(loose->frame().min_x(), 0) << "no layout manager: the constraint waits";
  plain->set_layout_manager(std::make_shared<nova::layer::ConstraintLayoutManager>());
  commit_built();
  EXPECT_EQ(loose->frame().min_x(), 30);
}

TEST_F(LayerConstraintsTest, UpdatingAnIdentifiedConstraintReplacesOnlyTheFirstOfThatName) {
  nova::test::LogCapture log;
  auto layer = layer_in_superlayer();
  auto width = match_superlayer_width_scaled(*layer, 0, 0.5);
  auto unnamed = pin_min_y_to_superlayer(*layer, std::nullopt, 1);
  auto first = pin_min_y_to_superlayer(*layer, "top", 10);
  auto second = pin_max_y_to_superlayer(*layer, "top", 20);
  commit_built();
  EXPECT_EQ(layer->frame(), (Rect{0, 10, 150, 170}));

  update_constraint(*layer, "top", std::nullopt, 40);
  const auto& all = layer->constraints();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0], width);
  EXPECT_EQ(all[1], unnamed);
  EXPECT_NE(all[2], first);
  EXPECT_EQ(all[2]->offset(), 40);
  EXPECT_EQ(all[2]->scale(), 1) << "an offset alone keeps the scale";
  EXPECT_EQ(all[2]->attribute(), ConstraintAttribute::min_y);
  EXPECT_EQ(dynamic_cast<const OVLCAConstraint&>(*all[2]).ca_identifier, "top");
  EXPECT_EQ(all[3], second) << "only the first of the name changes";
  commit_built();
  EXPECT_EQ(layer->frame().min_y(), 40);

  // Neither scale nor offset: an equal copy; a scale alone keeps the offset.
  update_constraint(*layer, "top", std::nullopt, std::nullopt);
  EXPECT_EQ(layer->constraints()[2]->offset(), 40);
  EXPECT_EQ(layer->constraints()[2]->scale(), 1);
  update_constraint(*layer, "top", 0.0, std::nullopt);
  EXPECT_EQ(layer->constraints()[2]->scale(), 0);
  EXPECT_EQ(layer->constraints()[2]->offset(), 40);

  auto before = layer->constraints();
  update_constraint(*layer, "missing", 1.0, 5);
  EXPECT_EQ(layer->constraints(), before);
  EXPECT_NE(log.text().find("cannot find contraint missing"), std::string::npos);
}

}  // namespace
