// A change set animating in a window, photographed on a frozen clock halfway through: the deleted
// row half out to the left, the new first row still dropping into its place.
#include "Platform/Dispatch/Clock.h"
#include "Platform/Layer/TimingFunction.h"
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Table/OVLTableView.h"
#include "guisupport/ControllerWindow.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <any>
#include <vector>

using namespace nova::test;
using nova::layer::Rgba;

namespace {

constexpr double row_height = 30;
constexpr std::int64_t deleted_item = 4;
constexpr std::int64_t new_item = 100;

// Red for the item to delete, green for the new one, white and grey for the rest.
class ItemRow : public OVLRowView {
 public:
  void reload_content() override {
    const auto item = std::any_cast<std::int64_t>(object);
    set_background_color(item == deleted_item ? Rgba{1, 0, 0, 1}
                         : item == new_item   ? Rgba{0, 1, 0, 1}
                         : item % 2 == 0      ? Rgba{1, 1, 1, 1}
                                              : Rgba{0.8, 0.8, 0.8, 1});
  }
};

class ItemRows : public OVLTableViewProtocol {
 public:
  std::vector<std::int64_t> items{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::int64_t number_of_rows(OVLTableView&) override { return static_cast<std::int64_t>(items.size()); }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    auto view = table.get_unused_row(row);
    view->set_object(items[static_cast<std::size_t>(row)]);
    return view;
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override { return OVLView::make<ItemRow>(); }
};

class ChangeSetController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLTableView> table;
  std::shared_ptr<ItemRows> rows = std::make_shared<ItemRows>();

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    table = OVLView::make<OVLTableView>();
    table->row_height = row_height;
    table->set_frame({0, 0, 400, 300});
    table->table_delegatex = rows;
    my_host_layer->add_sub_view(table);
    table->reload_data();
  }
};

using ChangeSetWindowTest = ControllerWindowTest<ChangeSetController>;

TEST_F(ChangeSetWindowTest, HalfwayADeletedRowIsHalfOutAndTheNewRowStillDropsIn) {
  auto& table = *controller->table;
  ASSERT_TRUE(wait_until([&] { return table.row_views.size() == 10; }));
  auto clock = std::make_shared<nova::ManualClock>();
  nova::ScopedClock frozen(clock);

  controller->rows->items = {new_item, 0, 1, 2, 3, 5, 6, 7, 8, 9};
  auto set = std::make_shared<VLMOVLSingleTableUpdater>();
  set->guid = "items";
  set->to_delete.push_back({{}, {0, deleted_item}, std::nullopt});
  set->to_insert.push_back({{}, {0, 0}, std::nullopt});
  table.apply_change_set(set);
  // The operation runs and starts the animation on the frozen clock.
  ASSERT_TRUE(wait_until([&] {
    for (const auto& view : table.row_views) {
      if (view->row() == -1 && view->has_animations()) return true;
    }
    return false;
  }));
  clock->advance(std::chrono::milliseconds(250));
  const auto file = artifact("change-set.png");
  ASSERT_TRUE(wait_frames(*host, 3) && save_png(*host, file));

  const double p = nova::layer::timing_progress(nova::layer::TimingFunction::standard, 0.5);
  Picture picture(file);
  ASSERT_EQ(picture.width(), 400);
  const Rgb red{255, 0, 0};
  const Rgb green{0, 255, 0};
  // The deleted row (120 to 150) has its centre at 200 − 400p: its right edge at 400 − 400p. The
  // row above it moves down over it: its bottom is at 120 + 30p.
  const int edge = static_cast<int>(400 - 400 * p);
  const int y = static_cast<int>(135 + 15 * p);
  ASSERT_GT(edge, 20);
  ASSERT_LT(edge, 380);
  EXPECT_EQ(picture.at(edge / 2, y), red) << "the deleted row, part in";
  EXPECT_NE(picture.at((edge + 400) / 2, y), red) << "the deleted row, part out";
  // The new row, 20 points above its place at the start, has its bottom at 10 + 20p.
  const int bottom = static_cast<int>(10 + 20 * p);
  EXPECT_EQ(picture.at(200, 2), green);
  EXPECT_NE(picture.at(200, (bottom + 30) / 2 + 1), green) << "not yet down to its place";
}

}  // namespace
