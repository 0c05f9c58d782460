// A layer table in a window: a real click selects a row and the Down key moves the selection,
// drawn as the rows show it.
#include "Toolkit/Layer/OVLNSControllerView.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Platform/Layer/Autoresizing.h"
#include "guisupport/ControllerWindow.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"

#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <set>

using namespace nova::test;
using nova::layer::Rgba;

namespace {

constexpr Rgba selected_blue{0, 0, 1, 1};
constexpr Rgba even_white{1, 1, 1, 1};
constexpr Rgba odd_grey{0.8, 0.8, 0.8, 1};
constexpr double table_row_height = 60;

// A row painted by its parity, blue while selected.
class StripeRow : public OVLRowView {
 public:
  void setup_row() override {
    OVLRowView::setup_row();
    disable_implicit_animations();
  }
  void set_selected(bool flag) override {
    OVLRowView::set_selected(flag);
    paint();
  }
  void reload_content() override { paint(); }

 private:
  void paint() { set_background_color(selected ? selected_blue : (row() % 2 == 0 ? even_white : odd_grey)); }
};

class StripeRows : public OVLTableViewProtocol {
 public:
  std::int64_t number_of_rows(OVLTableView&) override { return 50; }
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override {
    return table.get_unused_row(row);
  }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) override { return OVLView::make<StripeRow>(); }
};

class TableController : public OVLNSViewController {
 public:
  std::shared_ptr<OVLTableView> table;
  std::shared_ptr<StripeRows> rows = std::make_shared<StripeRows>();

 protected:
  // The table fills the host and is loaded before the host has a size.
  void view_did_load() override {
    OVLNSViewController::view_did_load();
    table = OVLView::make<OVLTableView>();
    table->row_height = table_row_height;
    table->set_frame(my_host_layer->bounds());
    table->set_autoresizing_mask(nova::layer::autoresize_width | nova::layer::autoresize_height);
    table->table_delegatex = rows;
    my_host_layer->add_sub_view(table);
    table->reload_data();
  }
};

using TableWindowTest = ControllerWindowTest<TableController>;

TEST_F(TableWindowTest, AClickAndTwoDownPressesSelectTheThirdRow) {
  auto& table = *controller->table;
  ASSERT_TRUE(wait_until([&] { return !table.row_views.empty(); })) << "the table lays out once it has a size";
  EXPECT_EQ(table.row_views.front()->bounds().width(), 400);

  ASSERT_TRUE(focus_window(*host));
  ASSERT_TRUE(wait_until([&] { return window->is_active(); }));
  ASSERT_TRUE(click_at(*host, 200, 30));
  ASSERT_TRUE(wait_until([&] { return table.selected_rows == std::set<std::int64_t>{0}; }));
  ASSERT_TRUE(wait_until([&] { return table.my_first_responder; }));
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(press_key("Down"));
  ASSERT_TRUE(wait_until([&] { return table.selected_rows == std::set<std::int64_t>{2}; }))
      << "selected: " << table.selected_rows.size();
  EXPECT_EQ(table.lastx_selected_row, 2);

  const auto file = artifact("table.png");
  ASSERT_TRUE(wait_frames(*host, 2) && save_png(*host, file));
  Picture picture(file);
  ASSERT_EQ(picture.width(), 400);
  EXPECT_EQ(picture.at(200, 2 * table_row_height + 30), (Rgb{0, 0, 255})) << "the third row is selected";
  EXPECT_EQ(picture.at(200, 30), (Rgb{255, 255, 255})) << "the first row no longer";
  EXPECT_EQ(picture.at(200, table_row_height + 30), (Rgb{204, 204, 204}));
}

}  // namespace
