// Row layers: a plain row keeps its own fields, a row with an action and a cell layer passes each
// hook on in its fixed order, re-centres both after a swipe and numbers all three; the table
// builds rows with the action layer behind the cell.
#include "TableRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using Trace = std::vector<std::string>;

// A content layer that notes every hook it gets, under its name.
template <class Base>
class Noting : public Base {
 public:
  // Both layers write to one shared list, so it shows the order between them as well as within
  // one. It must be set before the first hook arrives, because note() dereferences it without a
  // check.
  Trace* trace = nullptr;
  std::string name;

  // This override calls the base, because the tests read the selected field afterwards. The other
  // overrides only note the call, so whatever the base does in those hooks does not happen here.
  void set_selected(bool flag) override {
    Base::set_selected(flag);
    note("set_selected");
  }
  void setup_row() override { note("setup_row"); }
  void reset_position() override { note("reset_position"); }
  void reload_content() override { note("reload_content"); }
  // The answer is true because a plain row answers false. A true from the row therefore shows that
  // it asked the cell.
  bool is_bulk_swipe(const OVLEvent&) override {
    note("is_bulk_swipe");
    return true;
  }
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>&) override { note("set_swipe_actions"); }
  void swipe_moved(bool, bool) override { note("swipe_moved"); }
  void swipe_completed(bool) override { note("swipe_completed"); }
  void swipe_cancelled() override { note("swipe_cancelled"); }
  void set_animating(bool) override { note("set_animating"); }
  void reset_swipe() override { note("reset_swipe"); }

 private:
  void note(const std::string& hook) { trace->push_back(name + " " + hook); }
};

class RowViewsTest : public ::testing::Test {
 protected:
  // The frame comes first because both layers take the row's bounds, 380 by 60, as their own
  // frame. The trace and the names are set before the layers are attached, so a hook that runs
  // during attachment could already be noted.
  RowViewsTest() {
    row->set_frame({0, 0, 380, 60});
    action->trace = cell->trace = &trace;
    action->name = "action";
    cell->name = "cell";
    // The casts give both pointers one type, which a braced list in a range-for needs. The action
    // layer is added first and so lies behind the cell.
    for (const std::shared_ptr<OVLBaseRowView>& content : {std::static_pointer_cast<OVLBaseRowView>(action),
                                                          std::static_pointer_cast<OVLBaseRowView>(cell)}) {
      content->set_frame(row->bounds());
      row->add_sub_view(content);
    }
    row->action_view = action;
    row->cell_view = cell;
  }

  // Declared before the layers, which hold a raw pointer to it, so that it is destroyed after the
  // fixture has released them.
  Trace trace;
  std::shared_ptr<OVLRowView> row = OVLView::make<OVLRowView>();
  std::shared_ptr<Noting<OVLRowActionView>> action = OVLView::make<Noting<OVLRowActionView>>();
  std::shared_ptr<Noting<OVLCellView>> cell = OVLView::make<Noting<OVLCellView>>();
};

// With neither an action nor a cell layer set, each forwarding hook must cope with having nobody
// to pass the call to.
TEST(PlainRowViewTest, APlainRowSetsOnlyItsOwnFields) {
  auto row = OVLView::make<OVLRowView>();
  row->set_frame({0, 0, 380, 60});
  row->set_selected(true);
  row->set_object(std::string("thread"));
  row->set_row(3);
  row->setup_row();
  row->reset_position();
  row->reload_content();
  row->swipe_moved(true, true);
  row->set_animating(true);
  row->reset_swipe();
  EXPECT_TRUE(row->selected);
  EXPECT_EQ(std::any_cast<std::string>(row->object), "thread");
  EXPECT_EQ(row->row(), 3);
  EXPECT_FALSE(row->is_bulk_swipe(OVLEvent{}));
  // A position is the centre of the frame: 380 / 2 = 190 and 60 / 2 = 30. Neither the swipe nor
  // the reset has moved the row.
  EXPECT_EQ(row->position(), (nova::layer::Point{190, 30}));
  EXPECT_TRUE(row->sublayers().empty());
}

// The two layers are told in different ways: the action layer's field changes without its
// set_selected running, while the cell's runs. One trace entry with both fields set proves the
// difference.
TEST_F(RowViewsTest, SelectingSetsTheActionLayersFieldWithoutAHookAndCallsTheCells) {
  row->set_selected(true);
  EXPECT_TRUE(row->selected);
  EXPECT_TRUE(action->selected);
  EXPECT_TRUE(cell->selected);
  EXPECT_EQ(trace, Trace{"cell set_selected"});
}

TEST_F(RowViewsTest, EachHookReachesTheLayersInItsFixedOrder) {
  const OVLEvent event;
  // The order differs by hook: setup_row goes to the action layer first, the swipe hooks and
  // set_swipe_actions to the cell first. Three hooks stop at the cell, and reset_swipe and
  // reset_position are noted by the action layer alone.
  const struct {
    const char* hook;
    std::function<void(OVLRowView&)> call;
    Trace expected;
  } cases[] = {
      {"setup_row", [](OVLRowView& r) { r.setup_row(); }, {"action setup_row", "cell setup_row"}},
      {"reload_content", [](OVLRowView& r) { r.reload_content(); }, {"cell reload_content"}},
      {"is_bulk_swipe", [&](OVLRowView& r) { EXPECT_TRUE(r.is_bulk_swipe(event)); }, {"cell is_bulk_swipe"}},
      {"set_swipe_actions", [](OVLRowView& r) { r.set_swipe_actions(nullptr); },
       {"cell set_swipe_actions", "action set_swipe_actions"}},
      {"swipe_moved", [](OVLRowView& r) { r.swipe_moved(true, false); }, {"cell swipe_moved", "action swipe_moved"}},
      {"swipe_completed", [](OVLRowView& r) { r.swipe_completed(true); },
       {"cell swipe_completed", "action swipe_completed"}},
      {"swipe_cancelled", [](OVLRowView& r) { r.swipe_cancelled(); },
       {"cell swipe_cancelled", "action swipe_cancelled"}},
      {"set_animating", [](OVLRowView& r) { r.set_animating(true); }, {"cell set_animating"}},
      {"reset_swipe", [](OVLRowView& r) { r.reset_swipe(); }, {"action reset_swipe"}},
      {"reset_position", [](OVLRowView& r) { r.reset_position(); }, {"action reset_position"}},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty trace, so its expected list is complete and an extra call to
    // either layer fails it too.
    trace.clear();
    c.call(*row);
    EXPECT_EQ(trace, c.expected) << c.hook;
  }
}

TEST_F(RowViewsTest, AReusedRowsSwipedCellIsReCentred) {
  // The layers start off centre in opposite directions, at x 310 and 150, so a reset that moved
  // only one of them would be caught.
  cell->set_position({190 + 120, 30});
  action->set_position({190 - 40, 30});
  // Noting's reset_position does not call its base, so the action layer's return to the centre has
  // to come from the row itself.
  row->reset_position();
  EXPECT_EQ(cell->position(), (nova::layer::Point{190, 30}));
  EXPECT_EQ(action->position(), (nova::layer::Point{190, 30}));
}

TEST_F(RowViewsTest, TheRowAndTheTableReachAllThreeLayersAndTheObjectOnlyTheirFields) {
  row->set_row(7);
  EXPECT_EQ(row->row(), 7);
  EXPECT_EQ(action->row(), 7);
  EXPECT_EQ(cell->row(), 7);
  auto table = OVLView::make<OVLTableView>();
  row->set_table(table);
  EXPECT_EQ(action->table.lock(), table);
  EXPECT_EQ(cell->table.lock(), table);
  // Cleared so that the emptiness check below covers set_object alone. It shows that handing over
  // an object triggers none of the noted hooks, such as reload_content.
  trace.clear();
  row->set_object(42);
  EXPECT_EQ(std::any_cast<int>(action->object), 42);
  EXPECT_EQ(std::any_cast<int>(cell->object), 42);
  EXPECT_TRUE(trace.empty());
}

class RowMakingTest : public nova::test::TableRig {};

TEST_F(RowMakingTest, TheTableBuildsRowsWithTheActionLayerBehindTheCellBothFillingTheRow) {
  struct Maker : nova::test::VectorTableDelegate {
    std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) override { return OVLView::make<OVLCellView>(); }
    std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) override {
      return OVLView::make<OVLRowActionView>();
    }
  };
  delegate = std::make_shared<Maker>();
  make_table(380, 600, 60, 3);
  // Both switches are set before the reload, since that is when the rows are built.
  table->use_cells = true;
  table->use_horizontal_swipe = true;
  table->reload_data();
  // All three rows fit in the 600 of height, and the layer at index 1 shows row 1, whose frame
  // therefore starts at y = 60.
  auto made = table->row_views.at(1);
  ASSERT_TRUE(made->action_view && made->cell_view);
  // Sublayers are drawn in list order, so index 0 is the one behind.
  ASSERT_EQ(made->sublayers().size(), 2u);
  EXPECT_EQ(made->sublayers()[0], made->action_view);
  EXPECT_EQ(made->sublayers()[1], made->cell_view);
  EXPECT_EQ(made->action_view->row_view.lock(), made);
  EXPECT_EQ(made->cell_view->row_view.lock(), made);
  EXPECT_EQ(made->cell_view->frame(), made->bounds());
  EXPECT_EQ(made->action_view->frame(), made->bounds());
  EXPECT_EQ(made->cell_view->row(), 1);
  EXPECT_EQ(made->cell_view->table.lock(), table);
  EXPECT_EQ(made->frame(), (nova::layer::Rect{0, 60, 380, 60}));

  // The switches are read again for each new row: the same delegate still offers a cell, but the
  // row made now has none.
  table->use_cells = false;
  table->use_horizontal_swipe = false;
  EXPECT_FALSE(table->make_row_view()->cell_view);
}

}  // namespace
