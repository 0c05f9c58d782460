// Applying scripted change sets to a table: the immediate stage, the selection after deletions,
// new row indexes of the placed layers, the queue of change-set operations, and the whole-set
// shifts of moves and far changes.
#include "ChangeSetRig.h"

namespace nova::test {
namespace {

class ChangeSetApplyTest : public ChangeSetRig {};

// Ten rows of 30 in a 400 × 300 table: every row is placed.
TEST_F(ChangeSetApplyTest, DeletionsLeaveTheSelectionOnTheFollowingRowAndTellTheDelegate) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> selected;
    std::vector<std::int64_t> deleted;
    std::set<std::int64_t> expected;
  };
  const Case cases[] = {
      {"the selected row: the one that followed", {3}, {3}, {3}},
      {"the last row: the one before", {9}, {9}, {8}},
      {"two rows with the second selected: lowered once", {5}, {4, 5}, {4}},
      {"nothing selected: the first row", {}, {6}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(400, 300, 30, 10);
    for (auto row : c.selected) table->set_row_selected(row, true, false, true, false);
    delegate->heard.clear();
    apply(change({}, c.deleted), 10 - static_cast<std::int64_t>(c.deleted.size()));
    settle();
    EXPECT_EQ(table->selected_rows, c.expected);
    const auto row = *c.expected.begin();
    EXPECT_NE(std::find(delegate->heard.begin(), delegate->heard.end(), "change " + std::to_string(row) + " 1 0"),
              delegate->heard.end());
    ASSERT_TRUE(shown(row));
    EXPECT_TRUE(shown(row)->selected);
  }
}

TEST_F(ChangeSetApplyTest, TheOnlyRowDeletedLeavesNothingSelected) {
  load(400, 300, 30, 1);
  table->set_row_selected(0, true, false, true, false);
  apply(change({}, {0}), 0);
  settle();
  EXPECT_TRUE(table->selected_rows.empty());
}

TEST_F(ChangeSetApplyTest, ASelectedLayerMovesUpPastADeletionWithItsSelection) {
  load(400, 300, 30, 10);
  table->set_row_selected(7, true, false, true, false);
  auto layer = shown(7);
  apply(change({}, {2}), 9);
  settle();
  EXPECT_EQ(layer->row(), 6);
  EXPECT_EQ(object_of(*layer), 7);
  EXPECT_EQ(table->selected_rows, (std::set<std::int64_t>{6}));
  EXPECT_TRUE(layer->selected);
  EXPECT_DOUBLE_EQ(layer->position().y, 6.5 * 30);
}

TEST_F(ChangeSetApplyTest, InsertionsAboveMoveLayersDownAndNewRowsStartTwentyPointsAbove) {
  load(400, 300, 30, 10);
  auto first = shown(0);
  apply(change({0, 1}, {}), 12);
  nova::drain_main_queue();  // the bookkeeping and the start of the animation, no time yet
  EXPECT_EQ(first->row(), 2);
  for (std::int64_t i : {0, 1}) {
    auto fresh = shown(i);
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, first);
    EXPECT_DOUBLE_EQ(fresh->drawn_position().y, (static_cast<double>(i) + 0.5) * 30 - 20);
  }
  settle();
  EXPECT_DOUBLE_EQ(shown(0)->drawn_position().y, 15);
  EXPECT_DOUBLE_EQ(first->drawn_position().y, 2.5 * 30);
}

TEST_F(ChangeSetApplyTest, InsertionsCountOnlyTheNewRowsThatLandAtOrBeforeALayersNewPlace) {
  load(400, 300, 30, 3);
  auto r0 = shown(0), r1 = shown(1), r2 = shown(2);
  apply(change({0, 3}, {}), 5);
  settle();
  EXPECT_EQ(r0->row(), 1);
  EXPECT_EQ(r1->row(), 2);
  EXPECT_EQ(r2->row(), 4);
  EXPECT_EQ(placed_rows(), range(0, 4));
}

TEST_F(ChangeSetApplyTest, ReloadsOnlyReRenderAtOnceWithoutAnOperation) {
  load(400, 300, 30, 10);
  auto layer = std::static_pointer_cast<CountingRowView>(shown(4));
  const int before = layer->reloads;
  apply(change({}, {}, {4}), 10);
  EXPECT_EQ(layer->reloads, before + 1);
  EXPECT_EQ(queued(), 0u);
}

TEST_F(ChangeSetApplyTest, ASecondSetAppliesItsCountAndReloadsAtOnceWhileItsOperationWaits) {
  load(400, 300, 30, 10);
  apply(change({0}, {}), 11);
  nova::drain_main_queue();  // the first set animates
  ASSERT_EQ(queued(), 1u);
  auto old_four = std::static_pointer_cast<CountingRowView>(shown(5));  // item 4 before the first set
  const int before = old_four->reloads;
  apply(change({0}, {}, {5}), 12);
  EXPECT_EQ(table->number_of_rows, 12);
  EXPECT_EQ(old_four->reloads, before + 1);
  EXPECT_EQ(queued(), 2u);
  EXPECT_EQ(old_four->row(), 5);  // the second bookkeeping waits for the first animation
  frame_after(0.6);
  EXPECT_EQ(old_four->row(), 6);
  settle();
  EXPECT_EQ(placed_rows(), range(0, 11));
}

TEST_F(ChangeSetApplyTest, ReloadsOfASetBehindOneNotYetAppliedReachTheRowTheyMeanAtTheirTurn) {
  load(400, 300, 30, 10);
  auto meant = std::static_pointer_cast<CountingRowView>(shown(4));  // row 5 once item 0 is in
  auto other = std::static_pointer_cast<CountingRowView>(shown(5));
  const int meant_before = meant->reloads, other_before = other->reloads;
  apply(change({0}, {}), 11);  // its operation has not run yet
  apply(change({}, {}, {5}), 11);
  EXPECT_EQ(other->reloads, other_before);
  EXPECT_EQ(queued(), 2u);
  settle();
  EXPECT_EQ(meant->row(), 5);
  EXPECT_EQ(meant->reloads, meant_before + 1);
  EXPECT_EQ(other->reloads, other_before);
}

// Whole-set shifts (the band only decides which layers are made and removed).

TEST_F(ChangeSetApplyTest, ADeletionFarAboveTheScreenShiftsEveryPlacedRowByOne) {
  load(400, 300, 30, 1000);
  scroll_to(500 * 30);
  commit_built();
  std::vector<std::pair<std::shared_ptr<OVLRowView>, std::int64_t>> before;  // layers and their items
  for (const auto& view : table->row_views) before.emplace_back(view, object_of(*view));
  apply(change({}, {350}), 999);
  settle();
  int checked = 0;
  for (const auto& [view, item] : before) {
    if (object_of(*view) != item) continue;  // taken from the pool for another row since
    EXPECT_EQ(view->row(), item - 1) << "item " << item;
    ++checked;
  }
  EXPECT_GT(checked, 40);
}

TEST_F(ChangeSetApplyTest, AMoveRePlacesTheRowsBetweenAtOnceWithoutAnOperation) {
  load(400, 300, 30, 10);
  table->set_row_selected(5, true, false, true, false);
  std::vector<std::shared_ptr<OVLRowView>> before;
  for (std::int64_t i = 0; i < 10; ++i) before.push_back(shown(i));
  apply(change({}, {}, {}, {{5, 0}}), 10);
  EXPECT_EQ(queued(), 0u);
  EXPECT_EQ(before[5]->row(), 0);
  for (std::int64_t i = 0; i < 5; ++i) EXPECT_EQ(before[i]->row(), i + 1);
  for (std::int64_t i = 6; i < 10; ++i) EXPECT_EQ(before[i]->row(), i);
  for (const auto& view : before) {
    EXPECT_FALSE(view->has_animations());
    EXPECT_DOUBLE_EQ(view->position().y, (static_cast<double>(view->row()) + 0.5) * 30);
  }
  EXPECT_EQ(table->selected_rows, (std::set<std::int64_t>{0}));
  EXPECT_TRUE(before[5]->selected);
  EXPECT_FALSE(before[0]->selected);
}

TEST_F(ChangeSetApplyTest, SelectAllThenOneDeletionLeavesEveryRemainingRowSelected) {
  load(400, 300, 30, 1000);
  table->allow_multiple_selection = true;
  table->select_all();
  apply(change({}, {10}), 999);
  settle();
  EXPECT_EQ(table->selected_rows.size(), 999u);
  EXPECT_EQ(*table->selected_rows.rbegin(), 998);
  EXPECT_EQ(table->max_selected_row, 998);
}

// The monitor refetched (another folder, a search) and the table reloaded while sets of the old
// list still had their turns to come: the new list's rows stay as the reload made them, in place,
// with the selection the reload's owner gave them, and nobody is told of a selection change.
TEST_F(ChangeSetApplyTest, SetsOfTheOldListLeaveTheRowsOfAReloadAlone) {
  struct Case {
    const char* name;
    std::vector<std::int64_t> inserted, deleted;
    bool animating;  // the set's operation has run and its rows animate when the reload comes
  };
  const Case cases[] = {
      {"a deletion waiting", {}, {0}, false},
      {"a deletion animating", {}, {0}, true},
      {"an insertion waiting", {0}, {}, false},
      {"an insertion animating", {0}, {}, true},
      {"both waiting", {2}, {5, 6}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load(400, 300, 30, 10);
    table->set_row_selected(0, true, false, true, false);
    apply(change(c.inserted, c.deleted),
          10 + static_cast<std::int64_t>(c.inserted.size()) - static_cast<std::int64_t>(c.deleted.size()));
    if (c.animating) nova::drain_main_queue();
    delegate->rows = 4;
    table->reload_data();
    table->set_row_selected(0, true, false, true, false);
    delegate->heard.clear();
    settle();
    EXPECT_EQ(table->number_of_rows, 4);
    EXPECT_EQ(band_rows(), range(0, 3));
    for (std::int64_t row = 0; row < 4; ++row) {
      auto view = layer_of(row);
      ASSERT_TRUE(view) << row;
      EXPECT_EQ(object_of(*view), row);
      EXPECT_DOUBLE_EQ(view->position().y, (static_cast<double>(row) + 0.5) * 30) << row;
      EXPECT_DOUBLE_EQ(view->opacity(), 1.0) << row;
    }
    EXPECT_EQ(table->selected_rows, (std::set<std::int64_t>{0}));
    EXPECT_TRUE(layer_of(0)->selected);
    EXPECT_EQ(std::count_if(delegate->heard.begin(), delegate->heard.end(),
                            [](const std::string& line) { return line.starts_with("change"); }),
              0);
  }
}

}  // namespace
}  // namespace nova::test
