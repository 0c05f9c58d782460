// A row swipe in a window: a real drag to the left uncovers the row's red action layer while the
// button is held, and the release completes the swipe.
#include "Platform/Layer/Autoresizing.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableSwipeActions.h"
#include "guisupport/ControllerWindow.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace nova::test;
using nova::layer::Rgba;

namespace {

constexpr Rgba cell_white{1, 1, 1, 1};
constexpr Rgba archive_red{1, 0, 0, 1};
constexpr double swipe_row_height = 60;
// Wide enough that a drag of 150 points goes past the limit (damped to 105 points).
constexpr int table_width = 600;

class WhiteCell : public OVLCellView {
 public:
  void setup_row() override { set_background_color(cell_white); }
};

// Shows the colour of the side the row is swiped toward.
class LookAction : public OVLRowActionView {
 public:
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& looks) override { swipe_actions = looks; }
  void swipe_moved(bool, bool toward_left) override {
    const auto info = swipe_actions ? swipe_actions->info_toward(toward_left) : nullptr;
    set_background_color(info ? info->swipe_action_color : Rgba{});
  }
};

class SwipeRows : public OVLTableViewProtocol {
 public:
  std::vector<std::vector<std::int64_t>> swiped_left;

  std::int64_t number_of_rows(OVLTableView&) override { return 5; }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    return table.get_unused_row(row);
  }
  std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) override { return OVLView::make<WhiteCell>(); }
  std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) override {
    return OVLView::make<LookAction>();
  }
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(OVLTableView&,
                                                                 const std::vector<std::shared_ptr<OVLRowView>>&) override {
    auto looks = std::make_shared<VLMOVLTableSwipeActions>();
    looks->swipe_action_info_toward_left = std::make_shared<VLMOVLTableSwipeActionInfo>(
        VLMOVLTableSwipeActionInfo{"Archive", archive_red, "action_archive"});
    return looks;
  }
  std::uint8_t swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>&, bool) override { return 2; }
  void did_swipe_row(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& rows, bool toward_left) override {
    if (!toward_left) return;
    std::vector<std::int64_t> numbers;
    for (const auto& row : rows) numbers.push_back(row->row());
    swiped_left.push_back(numbers);
  }
};

class SwipeTableController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLTableView> table;
  std::shared_ptr<SwipeRows> rows = std::make_shared<SwipeRows>();

 protected:
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    table = OVLView::make<OVLTableView>();
    table->row_height = swipe_row_height;
    table->use_cells = true;
    table->use_horizontal_swipe = true;
    table->set_frame(my_host_layer->bounds());
    table->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
    table->table_delegatex = rows;
    my_host_layer->add_sub_view(table);
    table->reload_data();
  }
};

using RowSwipeWindowTest = ControllerWindowTest<SwipeTableController, table_width, 300>;

TEST_F(RowSwipeWindowTest, ADragToTheLeftUncoversTheRedActionAndTheReleaseSwipesTheRow) {
  auto& table = *controller->table;
  ASSERT_TRUE(wait_until([&] { return !table.row_views.empty(); }));
  ASSERT_TRUE(focus_window(*host));

  const double y = swipe_row_height / 2;
  const double start = 450;
  ASSERT_TRUE(press_button_at(*host, start, y));
  for (double x = start - 30; x >= start - 150; x -= 30) ASSERT_TRUE(move_pointer_to(*host, x, y));
  const double dragged = table_width / 2.0 + table.damped_swipe_offset(-150);
  ASSERT_TRUE(wait_until([&] {
    return table.horizontal_swiping && !table.row_views.empty() &&
           std::abs(table.row_views.front()->cell_view->position().x - dragged) < 0.5;
  })) << "the cell follows the drag";
  EXPECT_EQ(table.selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_FALSE(table.scroll_view->scroll_enabled);

  const auto file = artifact("swipe.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), table_width);
  EXPECT_EQ(picture.at(table_width - 20, static_cast<int>(y)), (Rgb{255, 0, 0})) << "the action layer shows";
  EXPECT_EQ(picture.at(200, static_cast<int>(y)), (Rgb{255, 255, 255})) << "the cell covers the rest";
  EXPECT_EQ(picture.at(table_width - 20, static_cast<int>(swipe_row_height * 1.5)), (Rgb{255, 255, 255}))
      << "the next row did not move";
  EXPECT_TRUE(controller->rows->swiped_left.empty());

  ASSERT_TRUE(release_button());
  ASSERT_TRUE(wait_until([&] { return !controller->rows->swiped_left.empty(); })) << "did_swipe_row arrives";
  EXPECT_EQ(controller->rows->swiped_left.front(), (std::vector<std::int64_t>{0}));
  EXPECT_TRUE(table.scroll_view->scroll_enabled);
  EXPECT_DOUBLE_EQ(table.row_views.front()->cell_view->position().x, -2.0 * table_width);
}

}  // namespace
