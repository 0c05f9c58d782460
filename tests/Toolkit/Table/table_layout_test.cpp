// The table's layout and reuse: the visible band, the pool taken from its end, idle layers kept,
// reloading, scrolling to a row, sizes kept, and the number of layers bounded over a long list.
#include "TableRig.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

using nova::test::CountingRowView;

namespace {

class TableLayoutTest : public nova::test::TableRig {};

TEST_F(TableLayoutTest, WithNoRowsALayoutRemovesEveryLayerClearsTheSelectionAndScrollsToTheTop) {
  make_table(380, 600, 30, 100);
  table->reload_data();
  scroll_to(300);
  table->set_row_selected(15, true, true, true, true);
  ASSERT_FALSE(table->row_views.empty());
  // Holding a reference keeps the layer alive after the table drops it, so its missing superlayer
  // can be checked.
  const auto some_layer = table->row_views.front();
  // Forgets the reports of the reload and the selection, so that the empty list at the end speaks
  // for the layout alone.
  delegate->heard.clear();

  delegate->rows = 0;
  table->layout_rows(true, false);

  EXPECT_TRUE(table->row_views.empty());
  EXPECT_TRUE(table->unused_row_views.empty());
  EXPECT_TRUE(table->scroll_view->document->sublayers().empty());
  EXPECT_EQ(some_layer->superlayer(), nullptr);
  EXPECT_TRUE(table->selected_rows.empty());
  EXPECT_EQ(table->lastx_selected_row, 0);
  EXPECT_EQ(offset(), 0);
  EXPECT_EQ(table->table_height, 0);
  EXPECT_TRUE(delegate->heard.empty()) << "no did_layout_rows";
}

// A view of 600 shows 20 rows of 30. At offset 3000 these are rows 100 to 119, and an overscan of
// 20 on each side gives 80 to 139. At offset 0 the upper overscan has no rows to take, which
// leaves 0 to 39.
TEST_F(TableLayoutTest, TheBandIsTheVisibleRowsWithTheOverscanClippedToTheRows) {
  make_table(380, 600, 30, 1000);
  table->reload_data();
  EXPECT_EQ(table->visible_row_indexes(20), range(0, 39));
  EXPECT_EQ(placed_rows(), range(0, 39));

  scroll_to(3000);
  EXPECT_EQ(table->visible_row_indexes(20), range(80, 139));
  EXPECT_EQ(band_rows(), range(80, 139));

  scroll_to(45);
  EXPECT_EQ(table->visible_row_indexes(0), range(1, 20)) << "row 1 partly visible, row 21 ends below";
}

TEST_F(TableLayoutTest, AnOffsetPastTheEndOfAListThatShrankPlacesNothing) {
  make_table(380, 600, 30, 1000);
  table->reload_data();
  scroll_to(3000);
  const int built = delegate->built;
  const auto layers = table->row_views.size();

  // Fifty rows end at 1500, far above the offset of 3000, which this layout does not correct. The
  // band is therefore empty.
  delegate->rows = 50;
  table->layout_rows(false, false);

  EXPECT_TRUE(table->visible_row_indexes(20).empty());
  EXPECT_EQ(table->row_views.size(), layers) << "no layer placed";
  // Idle layers stay in row_views as well as in the unused list, which is why both counts are
  // equal.
  EXPECT_EQ(table->unused_row_views.size(), layers) << "every layer idles";
  EXPECT_EQ(delegate->built, built);
}

TEST_F(TableLayoutTest, AOneRowScrollHandsTheLeavingLayerToTheEnteringRow) {
  // The capture starts before the table is made because the build of row 139, checked at the end,
  // happens during the first scroll: the 40 layers of the opening band cannot fill a band of 60.
  nova::test::LogCapture log;
  make_table(380, 600, 30, 1000);
  table->reload_data();
  scroll_to(3000);
  const auto leaving = layer_of(80);
  ASSERT_TRUE(leaving);
  // The opacity is a leftover from the layer's time as row 80, and reuse has to put it back to 1.
  // Row 140 is selected while it has no layer, so the reused one must pick up that state from the
  // table.
  leaving->set_opacity(0.2);
  table->set_row_selected(140, true, false, true, false);
  const int reloads = leaving->reloads;
  const int built = delegate->built;

  scroll_to(3030);

  EXPECT_EQ(band_rows(), range(81, 140));
  EXPECT_EQ(layer_of(140), leaving) << "the pool's layer, not a new one";
  EXPECT_EQ(delegate->built, built);
  EXPECT_EQ(leaving->opacity(), 1);
  EXPECT_TRUE(leaving->selected);
  EXPECT_EQ(leaving->reloads, reloads + 1);
  // The centre of row 140 is 140 * 30 + 15 = 4215.
  EXPECT_EQ(leaving->position().y, 140 * 30 + 15);
  EXPECT_EQ(std::any_cast<std::int64_t>(leaving->object), 140);
  EXPECT_NE(log.text().find("get_unused_row 80"), std::string::npos);
  EXPECT_NE(log.text().find("build_row_view 139"), std::string::npos);
}

TEST_F(TableLayoutTest, AnIdleLayerWhoseRowComesBackIsNeitherRebuiltNorReRendered) {
  make_table(380, 600, 30, 1000);
  table->reload_data();
  const auto idle = layer_of(35);
  const int reloads = idle->reloads;

  // With 30 rows the band ends at row 29, so the layers of rows 30 to 39 fall idle, row 35's among
  // them. When the rows return, each still fits its old row and can be taken back as it is.
  delegate->rows = 30;
  table->layout_rows(false, false);
  ASSERT_NE(std::find(table->unused_row_views.begin(), table->unused_row_views.end(), idle),
            table->unused_row_views.end());
  const int built = delegate->built;

  delegate->rows = 1000;
  table->layout_rows(false, false);

  EXPECT_EQ(layer_of(35), idle);
  EXPECT_EQ(idle->reloads, reloads);
  EXPECT_EQ(delegate->built, built);
  EXPECT_TRUE(table->unused_row_views.empty());
  EXPECT_EQ(band_rows(), range(0, 39));
}

TEST_F(TableLayoutTest, AReloadAfterASelectionAndAScrollStartsOverWithOneLayoutReport) {
  make_table(380, 600, 30, 1000);
  table->reload_data();
  table->set_row_selected(4, true, true, true, true);
  scroll_to(900);
  // A copy of the list, not a reference, since the reload replaces the table's layers and the old
  // ones are examined afterwards.
  const auto old_layers = table->row_views;
  delegate->heard.clear();

  table->reload_data();

  EXPECT_TRUE(table->selected_rows.empty());
  EXPECT_EQ(offset(), 0);
  // One report for the 40 layers of rows 0 to 39: clearing the selection and returning to the top
  // must cause no second layout and no selection report.
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"layout 40"});
  EXPECT_EQ(placed_rows(), range(0, 39));
  for (const auto& layer : old_layers) EXPECT_EQ(layer->superlayer(), nullptr);
}

TEST_F(TableLayoutTest, ScrollingToARowPutsItsBottomAtTheBottomEdgeButNeverAboveTheTop) {
  make_table(380, 300, 60, 100);
  table->reload_data();
  // Row 10 ends at 660, and 660 - 300 = 360 puts that edge at the bottom of the view. For row 2
  // the sum is 180 - 300 = -120, which is held at 0. With the second argument true the row's top
  // goes to the top edge instead: 10 * 60 = 600.
  table->scroll_to_row(10, false, false);
  EXPECT_EQ(offset(), 360);
  table->scroll_to_row(2, false, false);
  EXPECT_EQ(offset(), 0);
  table->scroll_to_row(10, true, false);
  EXPECT_EQ(offset(), 600);
}

TEST_F(TableLayoutTest, RowLayersKeepTheWidthTheyWereBuiltWith) {
  make_table(380, 600, 30, 100);
  table->reload_data();
  scroll_to(900);
  // Offset 900 needs rows 10 to 69, and 2400 only 60 to 99, so 20 layers are left idle. The width
  // check then covers idle layers as well as placed ones.
  scroll_to(2400);
  ASSERT_FALSE(table->unused_row_views.empty());
  table->set_frame({0, 0, 500, 600});
  nova::layer::Transaction::flush();
  for (const auto& view : table->row_views) EXPECT_EQ(view->bounds().size, (nova::layer::Size{380, 30}));
  EXPECT_EQ(table->scroll_view->frame().width(), 500) << "the scroll view follows the table";
}

TEST_F(TableLayoutTest, AReloadBeforeTheTableHasAWidthLaysOutOnceItGetsOne) {
  // The table has no size yet, so the reload can place nothing and must not report a layout. The
  // first frame with a width, once flushed, does both exactly once.
  make_table(0, 0, 30, 100);
  table->reload_data();
  EXPECT_TRUE(table->row_views.empty());
  EXPECT_TRUE(delegate->heard.empty());

  table->set_frame({0, 0, 380, 600});
  nova::layer::Transaction::flush();

  EXPECT_EQ(placed_rows(), range(0, 39));
  for (const auto& view : table->row_views) EXPECT_EQ(view->bounds().width(), 380);
  EXPECT_EQ(delegate->heard, std::vector<std::string>{"layout 40"});
}

TEST_F(TableLayoutTest, ALayerBuiltForASelectedRowShowsItSelected) {
  // Selected before the first layout (the table has no width yet), so the layers are new ones.
  make_table(0, 0, 30, 100);
  table->reload_data();
  // The selection is made while no layer exists, so the state can reach row 3 only when its layer
  // is built.
  table->set_row_selected(3, true, false, true, false);

  table->set_frame({0, 0, 380, 600});
  nova::layer::Transaction::flush();

  ASSERT_EQ(placed_rows(), range(0, 39));
  for (const auto& view : table->row_views) EXPECT_EQ(view->selected, view->row() == 3) << view->row();
}

TEST_F(TableLayoutTest, ScrollingALongListEndToEndHoldsABoundedNumberOfLayers) {
  make_table(380, 800, 60, 100000);
  table->reload_data();
  std::size_t most_held = table->row_views.size();
  const double end = table->table_height - 800;
  // Steps of 12 are a fifth of a row, so rows enter and leave one at a time. The end, 5,999,200,
  // is not a multiple of 12, and the min makes the last step stop exactly there.
  for (double y = 12;; y += 12) {
    scroll_to(std::min(y, end));
    most_held = std::max(most_held, table->row_views.size());
    if (y >= end) break;
  }
  EXPECT_EQ(offset(), end);
  EXPECT_EQ(band_rows().back(), 99999);
  // A view of 800 touches at most 15 rows of 60, and 20 more on each side make 55. The limit on
  // built shows that layers are reused, not dropped and made again.
  EXPECT_LE(most_held, 55u);
  EXPECT_LE(delegate->built, 55);
}

TEST_F(TableLayoutTest, TheScrollViewsReportsReachTheDelegateAndLayOutTheRows) {
  struct Listener : nova::test::VectorTableDelegate {
    int refreshes = 0;
    std::vector<double> scrolled_to;
    void did_scroll(OVLTableView&, scroll_source source, bool, double, double y) override {
      // Only scrolls made by code are noted, so the list holds the one from scroll_to and none
      // with another source.
      if (source == scroll_source::code) scrolled_to.push_back(y);
    }
    void did_scroll_other(OVLTableView&) override { ++refreshes; }
  };
  auto listener = std::make_shared<Listener>();
  delegate = listener;
  make_table(380, 600, 30, 1000);
  table->reload_data();
  scroll_to(600);
  EXPECT_EQ(listener->scrolled_to, std::vector<double>{600});
  EXPECT_EQ(band_rows(), range(0, 59));
  table->scroll_view_pull_to_refresh();
  EXPECT_EQ(listener->refreshes, 1);
}

}  // namespace
