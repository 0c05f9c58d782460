// The layer view controller and its root layer.
#include "Toolkit/Layer/OVLViewController.h"
#include "Toolkit/Layer/OVLViewControllerView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks that a view controller builds its layer on first use and runs the load hook once, and
// that the layer then forwards appearance changes through a weak link back. The counting subclass
// records what each hook sees, so the tests can compare that record with the controller's own
// state.
class Counting : public OVLViewController {
 public:
  int loads = 0;
  bool loaded_when_hooked = true;
  std::vector<bool> seen;
  OVLViewControllerView* given = nullptr;

  void view_did_load(const std::shared_ptr<OVLViewControllerView>& view) override {
    ++loads;
    // Samples the state from inside the hook. The flag starts out true, so the test's expected
    // false also proves that this line ran.
    loaded_when_hooked = is_view_loaded();
    given = view.get();
  }
  void dark_mode_changed(bool dark_mode) override { seen.push_back(dark_mode); }
};

TEST(OVLViewController, TwoUsesGiveOneLayerAndOneLoadBeforeTheLayerIsKept) {
  auto controller = std::make_shared<Counting>();
  EXPECT_FALSE(controller->is_view_loaded());
  const auto& first = controller->view();
  const auto& second = controller->view();
  EXPECT_EQ(first, second);
  EXPECT_EQ(controller->loads, 1);
  EXPECT_FALSE(controller->loaded_when_hooked);
  EXPECT_EQ(controller->given, first.get());
  EXPECT_EQ(first->controller.lock(), controller);
  EXPECT_TRUE(first->masks_to_bounds()) << "an OVLView, set up";
}

TEST(OVLViewController, TheRootLayerReportsAppearanceOnlyWhileItsControllerLives) {
  auto controller = std::make_shared<Counting>();
  auto layer = controller->view();
  layer->dark_mode = true;
  layer->dark_mode_changed();
  layer->dark_mode = false;
  layer->dark_mode_changed();
  EXPECT_EQ(controller->seen, (std::vector<bool>{true, false}));

  std::weak_ptr<Counting> gone = controller;
  // The local layer pointer outlives the controller here. The expiry check below shows that the
  // layer holds no owning reference back, so the two form no cycle.
  controller.reset();
  ASSERT_TRUE(gone.expired());
  layer->dark_mode = true;
  layer->refresh_dark_mode();  // forwards nothing, and nothing breaks
  EXPECT_TRUE(layer->controller.expired());
}

TEST(OVLViewController, AControllerWhoseViewIsNeverUsedMakesNoLayer) {
  auto controller = std::make_shared<Counting>();
  controller->controllers.push_back(std::make_shared<Counting>());
  EXPECT_FALSE(controller->is_view_loaded());
  EXPECT_EQ(controller->loads, 0);
}

}  // namespace
