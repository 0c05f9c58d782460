// The animation of a change set: how deleted rows leave (slide, fly-out and park, or stay), the
// rows below moving into place, the half-second duration, and the animating flag of the cells.
#include "ChangeSetRig.h"

namespace nova::test {
namespace {

class RowAnimationTest : public ChangeSetRig {
 protected:
  // Ten rows of 30 in 400 × 300, with cells (and action layers when `actions`).
  void load_rows(bool actions) {
    // The two flags are set before reload_data, so that the rows it builds already have their cell
    // and action layers.
    make_table(400, 300, 30, 10);
    table->use_cells = true;
    table->use_horizontal_swipe = actions;
    table->reload_data();
    commit_built();
  }
  // The cast is unchecked and the cell pointer is dereferenced, so this fits only rows loaded with
  // cells by this rig.
  static NotingCell& cell(const std::shared_ptr<OVLRowView>& row) {
    return static_cast<NotingCell&>(*row->cell_view);
  }
};

TEST_F(RowAnimationTest, ByDefaultADeletedRowSlidesHalfAWidthOutInHalfASecondAsTheRowsBelowRise) {
  load_rows(false);
  auto gone = shown(3), below = shown(4);
  apply(change({}, {3}), 9);
  nova::drain_main_queue();
  // The row's centre goes from 200 to -200, which puts the whole 400-wide row left of the table.
  // position is the end value at once, while drawn_position travels there frame by frame.
  EXPECT_DOUBLE_EQ(gone->position().x, -200);
  frame_after(0.25);
  EXPECT_LT(gone->drawn_position().x, 200);
  EXPECT_GT(gone->drawn_position().x, -200);
  EXPECT_LT(below->drawn_position().y, 4.5 * 30);
  EXPECT_GT(below->drawn_position().y, 3.5 * 30);
  // The frames add up: 0.25 + 0.2 = 0.45 s is still within the half second, and the next 0.1 s
  // passes its end.
  frame_after(0.2);
  EXPECT_EQ(queued(), 1u);  // 0.45 s: still running
  frame_after(0.1);
  EXPECT_EQ(queued(), 0u);
  EXPECT_DOUBLE_EQ(gone->drawn_position().x, -200);
  EXPECT_DOUBLE_EQ(below->drawn_position().y, 3.5 * 30);
  EXPECT_EQ(below->row(), 3);
}

TEST_F(RowAnimationTest, ACellAnimatedOutFliesToTwoWidthsOnItsSideAndTheRowIsParkedThere) {
  for (bool left : {true, false}) {
    SCOPED_TRACE(left ? "toward the left" : "toward the right");
    // Each pass loads anew, so the notes of the first direction do not mix with those of the
    // second.
    load_rows(true);
    scripted->exit.should_animate_cell = true;
    scripted->exit.toward_left = left;
    auto gone = shown(3);
    // Two widths of 400 to either side.
    const double target = left ? -800 : 800;
    apply(change({}, {3}), 9);
    nova::drain_main_queue();
    EXPECT_DOUBLE_EQ(gone->cell_view->position().x, target);
    const std::string side = left ? "1" : "0";
    // At this point only the cell has been sent out. The row itself is checked at the same place
    // after settle, when the action layer has also heard "reset".
    EXPECT_EQ(cell(gone).heard,
              (std::vector<std::string>{"looks", "moved " + side, "completed " + side, "animating 1", "animating 1"}));
    settle();
    EXPECT_DOUBLE_EQ(gone->position().x, target);
    auto& action = static_cast<NotingAction&>(*gone->action_view);
    EXPECT_EQ(action.heard, (std::vector<std::string>{"looks", "moved " + side, "completed " + side, "reset"}));
  }
}

TEST_F(RowAnimationTest, WithoutAnActionLayerACellExitSlidesTheRow) {
  // Without horizontal swipes there is no action layer, so the exit falls back to the plain slide:
  // the row's centre ends at -200 while the cell keeps its place at 200 inside it.
  load_rows(false);
  scripted->exit.should_animate_cell = true;
  auto gone = shown(3);
  apply(change({}, {3}), 9);
  settle();
  EXPECT_DOUBLE_EQ(gone->position().x, -200);
  EXPECT_DOUBLE_EQ(gone->cell_view->position().x, 200);
}

TEST_F(RowAnimationTest, ARowThatShouldNotAnimateStaysWhileTheRowsBelowRise) {
  load_rows(true);
  // Only the deleted row is held still. The row below it still moves up, from 4.5 × 30 = 135 to
  // 105.
  scripted->exit.should_animate = false;
  auto gone = shown(3), below = shown(4);
  apply(change({}, {3}), 9);
  nova::drain_main_queue();
  EXPECT_FALSE(gone->has_animations());
  settle();
  EXPECT_DOUBLE_EQ(gone->position().x, 200);
  EXPECT_DOUBLE_EQ(below->position().y, 3.5 * 30);
}

TEST_F(RowAnimationTest, CellsOfLeavingAndMovedRowsAnimateFromStartToEndAndNewRowsNever) {
  load_rows(false);
  auto gone = shown(3), below = shown(4), above = shown(1);
  // One row comes in at 0 and old row 3 goes, so the count stays ten. Old row 1 becomes 2, while
  // old row 4 loses one above it, gains one, and does not move.
  apply(change({0}, {3}), 10);
  nova::drain_main_queue();
  auto fresh = shown(0);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, above);
  EXPECT_TRUE(cell(below).heard.empty());  // 4 stays 4: one row gone above it, one come
  EXPECT_EQ(cell(above).heard, (std::vector<std::string>{"animating 1"}));  // 1 → 2
  EXPECT_EQ(cell(gone).heard, (std::vector<std::string>{"animating 1", "animating 1"}));  // deleted, slides out
  settle();
  EXPECT_EQ(cell(above).heard, (std::vector<std::string>{"animating 1", "animating 0"}));
  // The leaving cell hears each start and each end twice, the moved cell once, so the flag is
  // balanced for both after settle.
  EXPECT_EQ(cell(gone).heard, (std::vector<std::string>{"animating 1", "animating 1", "animating 0", "animating 0"}));
  EXPECT_TRUE(cell(fresh).heard.empty());
  EXPECT_EQ(below->row(), 4);
  EXPECT_EQ(above->row(), 2);
}

}  // namespace
}  // namespace nova::test
