// Row swipes on a table with cell and action layers: the damping curve, when a drag becomes a
// swipe, the release at the limit, the end modes and the fly-out, bulk rows, the trackpad path and
// the scroll view's scrolling during a swipe.
#include "TableRig.h"

#include "Toolkit/Table/VLMOVLTableSwipeActions.h"

#include <map>
#include <string>
#include <vector>

namespace nova::test {
namespace {

// Cell and action layers that note the swipe hooks: "looks", "moved <armed> <left>",
// "cancelled", "completed <left>", "reset". The action layer keeps the looks it is given; a cell
// marked bulk answers is_bulk_swipe with true.
template <class Base>
class SwipeNotingLayer : public Base {
 public:
  std::vector<std::string> heard;
  void set_swipe_actions(const std::shared_ptr<VLMOVLTableSwipeActions>& looks) override {
    heard.push_back("looks");
    // if constexpr keeps the assignment out of the cell's version of the template. this-> is
    // required because the member belongs to a base that depends on the template parameter.
    if constexpr (std::is_same_v<Base, OVLRowActionView>) this->swipe_actions = looks;
  }
  void swipe_moved(bool armed, bool left) override {
    heard.push_back(std::string("moved ") + (armed ? "1 " : "0 ") + (left ? "1" : "0"));
  }
  void swipe_completed(bool left) override { heard.push_back(std::string("completed ") + (left ? "1" : "0")); }
  void swipe_cancelled() override { heard.push_back("cancelled"); }
  void reset_swipe() override { heard.push_back("reset"); }
};

class SwipeCell : public SwipeNotingLayer<OVLCellView> {
 public:
  // The answer comes from this flag alone, whatever the event, so a test sets it before the press
  // and drag.
  bool bulk = false;
  bool is_bulk_swipe(const OVLEvent&) override { return bulk; }
};
using SwipeAction = SwipeNotingLayer<OVLRowActionView>;

std::shared_ptr<VLMOVLTableSwipeActionInfo> look(const std::string& code) {
  auto info = std::make_shared<VLMOVLTableSwipeActionInfo>();
  info->swipe_action_name = code;
  info->swipe_action_code = code;
  return info;
}

// A side that is not asked for stays null, which the table takes as no look for that direction.
std::shared_ptr<VLMOVLTableSwipeActions> looks(bool left, bool right) {
  auto both = std::make_shared<VLMOVLTableSwipeActions>();
  if (left) both->swipe_action_info_toward_left = look("action_archive");
  if (right) both->swipe_action_info_toward_right = look("action_trash");
  return both;
}

class SwipeDelegate : public VectorTableDelegate {
 public:
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_looks = looks(true, true);
  int looks_asked = 0;
  // The answer for rows without an entry in mode_of_row. Mode 2 lets a row fly out, so a test that
  // sets nothing gets a completed swipe.
  std::uint8_t mode = 2;
  std::map<std::int64_t, std::uint8_t> mode_of_row;
  struct Swiped {
    std::vector<std::int64_t> rows;
    bool toward_left = false;
  };
  // One entry for each call, even when its rows are empty, so the size tells how often the
  // delegate was told.
  std::vector<Swiped> swiped;

  std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) override { return OVLView::make<SwipeCell>(); }
  std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) override {
    return OVLView::make<SwipeAction>();
  }
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(OVLTableView&,
                                                                 const std::vector<std::shared_ptr<OVLRowView>>&) override {
    ++looks_asked;
    return swipe_looks;
  }
  std::uint8_t swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>& row, bool) override {
    auto found = mode_of_row.find(row->row());
    return found == mode_of_row.end() ? mode : found->second;
  }
  void did_swipe_row(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>& rows, bool left) override {
    Swiped entry{{}, left};
    // Keeps the row numbers as they are during the call, in the order received, since the layers
    // may get other rows later.
    for (const auto& row : rows) entry.rows.push_back(row->row());
    swiped.push_back(entry);
  }
};

class RowSwipeTest : public TableRig {
 protected:
  // swipes is declared at the end of the class but has its initializer there, which runs before
  // this body, so the rig's delegate is never set to null here.
  RowSwipeTest() { delegate = swipes; }

  // Rows of 30 (ten unless told) with cells and action layers in a table `width` wide, loaded
  // and committed.
  void load(double width = 400, std::int64_t rows = 10) {
    // Tests with a list of cases load several times. The previous table leaves the layer tree
    // first, so that only the new one is in it.
    if (table) table->remove_from_superlayer();
    make_table(width, 300, 30, rows);
    table->use_cells = true;
    table->use_horizontal_swipe = true;
    // Needed by the tests that select two rows and swipe them together.
    table->allow_multiple_selection = true;
    table->reload_data();
    commit_built();
  }
  static OVLEvent mouse(double x, double y) {
    OVLEvent event;
    event.kind = OVLEventKind::left_mouse_down;
    event.point = {x, y};
    return event;
  }
  // A press on the row at (x, y), as the hosting controller delivers it.
  void press(double x, double y) {
    const auto event = mouse(x, y);
    // drag_began comes before mouse_down, and both get the same event. The selection made by the
    // press decides which rows a later drag moves.
    table->drag_began(event);
    table->mouse_down(event);
  }
  void drag(double x, double y) {
    auto event = mouse(x, y);
    event.kind = OVLEventKind::left_mouse_dragged;
    table->mouse_dragged(event);
  }
  void release(double x, double y) {
    auto event = mouse(x, y);
    event.kind = OVLEventKind::left_mouse_up;
    table->drag_ended(event);
  }
  // A press at x 0 in the middle of the row, a drag of dx and, when asked, the release there.
  void swipe_row(std::int64_t row, double dx, bool then_release) {
    const double y = 30.0 * static_cast<double>(row) + 15;
    // Since the press is at x 0, dx is both the distance dragged and the x of the release. A
    // negative dx ends left of the table.
    press(0, y);
    drag(dx, y);
    if (then_release) release(dx, y);
  }
  // Frames until the animations have ended (0.25 s each), with a cap that only catches a hang.
  void run_animations() {
    // Twenty frames of 0.1 s make 2 s, well beyond the 0.25 s of a swipe animation.
    for (int frame = 0; frame < 20; ++frame) frame_after(0.1);
  }
  std::shared_ptr<OVLRowView> shown(std::int64_t row) const {
    for (const auto& view : table->row_views) {
      if (view->row() == row) return view;
    }
    return nullptr;
  }
  // The cell's centre inside its row: 200 at rest in a table 400 wide, so an offset of 70 reads as
  // 270. The row must be shown, since neither pointer is checked.
  double cell_x(std::int64_t row) const { return shown(row)->cell_view->position().x; }
  SwipeCell& cell(std::int64_t row) const { return static_cast<SwipeCell&>(*shown(row)->cell_view); }
  SwipeAction& action(std::int64_t row) const { return static_cast<SwipeAction&>(*shown(row)->action_view); }
  // Keeps the table's own order, which matters to the tests: the pressed bulk row comes before the
  // rows above it.
  std::vector<std::int64_t> swipe_rows() const {
    std::vector<std::int64_t> rows;
    for (const auto& view : table->horizontal_swipe_rows) rows.push_back(view->row());
    return rows;
  }

  std::shared_ptr<SwipeDelegate> swipes = std::make_shared<SwipeDelegate>();
};

TEST_F(RowSwipeTest, TheCellFollowsTheDragOneToOneThenAlongTheDampedCurveAndIsArmedBeyondTheLimit) {
  struct Case {
    double width;
    double dx;
    double offset;
    bool armed;
  };
  // At width 400 the damped values fit 70 · log10(dx / 10): 100 gives 70 and 1000 gives 140, with
  // the sign of the drag put back for the left. The limit lies at an offset of 100, between drags
  // of 268 (99.97) and 269 (100.08).
  const Case cases[] = {
      {400, 15, 15, false},       {400, -12, -12, false},     {400, 20, 21.07, false},
      {400, 100, 70, false},      {400, 268, 99.97, false},   {400, 269, 100.08, true},
      {400, 1000, 140, true},     {400, -300, -103.40, true},
      // In wide tables the curve alone would fall under the one-to-one part (below zero under
      // about 25 points at 1000 points wide): the offset stays at 20.
      {1000, 20, 20, false},      {1000, 25, 20, false},      {1000, 30, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + ", drag " + std::to_string(c.dx));
    load(c.width);
    // Checks the curve by itself first, then that a real drag puts the cell at that same offset
    // from the middle.
    EXPECT_NEAR(table->damped_swipe_offset(c.dx), c.offset, 0.005);
    swipe_row(1, c.dx, false);
    ASSERT_TRUE(table->horizontal_swiping);
    EXPECT_NEAR(cell_x(1) - c.width / 2, c.offset, 0.005);
    // The second figure tells the direction: 1 for a drag toward the left, that is a negative dx.
    const std::string moved = std::string("moved ") + (c.armed ? "1 " : "0 ") + (c.dx < 0 ? "1" : "0");
    EXPECT_EQ(cell(1).heard, (std::vector<std::string>{"looks", moved}));
    EXPECT_EQ(action(1).heard, (std::vector<std::string>{"looks", moved}));
    EXPECT_DOUBLE_EQ(shown(1)->action_view->position().x, c.width / 2) << "the action layer stays";
  }
}

TEST_F(RowSwipeTest, ShortOrMostlyVerticalDragsStartNoSwipeButOnceStartedEveryStepMovesTheCell) {
  load();
  press(100, 45);
  // Nine points to the right are too few to start a swipe.
  drag(109, 45);
  drag(130, 85);  // 30 right, 40 down
  EXPECT_FALSE(table->horizontal_swiping);
  EXPECT_EQ(swipes->looks_asked, 0);
  EXPECT_DOUBLE_EQ(cell_x(1), 200);
  EXPECT_TRUE(table->scroll_view->scroll_enabled);

  // The same 30 points to the right as before, now without any height, are enough.
  drag(130, 45);
  ASSERT_TRUE(table->horizontal_swiping);
  // Distances count from the press at (100, 45). Neither test for starting is applied again, and 5
  // points fall in the one-to-one part, so the cell stands at 200 + 5 = 205.
  drag(105, 125);  // now 5 right and 80 down
  EXPECT_TRUE(table->horizontal_swiping);
  EXPECT_DOUBLE_EQ(cell_x(1), 205);
  EXPECT_EQ(swipes->looks_asked, 1) << "the looks are asked once, when the swipe starts";
}

TEST_F(RowSwipeTest, AReleaseAtADampedOffsetOfExactlyTheLimitSlidesBack) {
  load();
  // The shortest drag whose damped offset reaches 100.
  double below = 200, above = 400;
  // Bisection: a drag of below stays short of the limit and one of above reaches it, starting from
  // offsets of about 91 and 112. 200 halvings are more than enough to bring the two down to
  // neighbouring doubles.
  for (int i = 0; i < 200; ++i) {
    const double middle = (below + above) / 2;
    (table->damped_swipe_offset(-middle) > -100 ? below : above) = middle;
  }
  // The comparison is exact on purpose. If the curve skipped 100.0, the swipe below would not test
  // the limit itself, so the test stops here.
  ASSERT_EQ(table->damped_swipe_offset(-above), -100.0);
  // The limit must be passed, not just reached: at exactly 100 the release cancels and the
  // delegate hears nothing.
  swipe_row(1, -above, true);
  EXPECT_FALSE(table->horizontal_swiping);
  EXPECT_DOUBLE_EQ(cell_x(1), 200);
  EXPECT_EQ(action(1).row_action, row_action_type::cancel);
  EXPECT_EQ(action(1).heard.back(), "cancelled");
  run_animations();
  EXPECT_TRUE(swipes->swiped.empty());
}

TEST_F(RowSwipeTest, TwoSelectedRowsFlyOutTogetherAndTheDelegateHearsOfBothOnlyAfterTheFlyOut) {
  load();
  swipes->swipe_looks = looks(true, false);
  table->set_row_selected(1, true, false, true, false);
  table->set_row_selected(2, true, false, true, false);
  // Row 2 is already selected when it is pressed, so the press keeps row 1 selected and the drag
  // takes both.
  swipe_row(2, -300, true);
  EXPECT_EQ(swipe_rows(), (std::vector<std::int64_t>{1, 2}));
  for (std::int64_t row : {1, 2}) {
    // Two widths of 400 to the left. This is the end value, set at the release, while the drawn
    // cell is still on its way.
    EXPECT_DOUBLE_EQ(cell_x(row), -800);
    EXPECT_EQ(action(row).row_action, row_action_type::left);
  }
  EXPECT_FALSE(table->horizontal_swiping) << "the release ends the swipe before the fly-out does";
  // Running the queued work without letting time pass shows that the delegate waits for the
  // animation and not merely for the next turn of the queue.
  nova::drain_main_queue();
  EXPECT_TRUE(swipes->swiped.empty()) << "the fly-out is still running";
  frame_after(0.1);
  EXPECT_TRUE(swipes->swiped.empty());

  run_animations();
  ASSERT_EQ(swipes->swiped.size(), 1u);
  EXPECT_EQ(swipes->swiped[0].rows, (std::vector<std::int64_t>{1, 2}));
  EXPECT_TRUE(swipes->swiped[0].toward_left);
  EXPECT_DOUBLE_EQ(shown(1)->cell_view->drawn_position().x, -800);
  // A completed swipe also passes through "cancelled" before "completed 1". Only the action layer
  // hears "reset" after that.
  EXPECT_EQ(action(1).heard, (std::vector<std::string>{"looks", "moved 1 1", "cancelled", "completed 1", "reset"}));
  EXPECT_EQ(cell(1).heard, (std::vector<std::string>{"looks", "moved 1 1", "cancelled", "completed 1"}));
}

TEST_F(RowSwipeTest, ARowAnsweringModeOneSlidesBackAndIsListedAheadOfTheFlownRow) {
  load();
  swipes->swipe_looks = looks(true, false);
  // Row 1 keeps the default mode 2, so a single release sends one row back and the other out.
  swipes->mode_of_row[2] = 1;
  table->set_row_selected(1, true, false, true, false);
  table->set_row_selected(2, true, false, true, false);
  swipe_row(2, -300, true);
  EXPECT_DOUBLE_EQ(cell_x(2), 200);
  EXPECT_EQ(action(2).row_action, row_action_type::cancel);
  EXPECT_DOUBLE_EQ(cell_x(1), -800);
  run_animations();
  ASSERT_EQ(swipes->swiped.size(), 1u);
  // The row that slid back comes first although its number is higher, so the list is not sorted by
  // row.
  EXPECT_EQ(swipes->swiped[0].rows, (std::vector<std::int64_t>{2, 1}));
  EXPECT_EQ(action(2).heard.back(), "cancelled") << "only flown rows are reset";
}

TEST_F(RowSwipeTest, EachEndModeLeavesTheRowAndTellsTheDelegateAsItsTableSays) {
  struct Case {
    std::uint8_t mode;
    bool left_look;
    double cell_x;
    row_action_type action;
    int calls;  // of did_swipe_row
    std::vector<std::int64_t> told;
  };
  // A drag of -300 has a damped offset of -103.40, so mode 0 must leave the cell at 96.60, where
  // the drag put it.
  const double dragged = 200 - 103.40;
  const Case cases[] = {
      {0, true, dragged, row_action_type::none, 0, {}},
      {1, true, 200, row_action_type::cancel, 1, {1}},
      {2, true, -800, row_action_type::left, 1, {1}},
      {7, true, -800, row_action_type::left, 1, {1}},
      // No look for the side: the row slides back and is not reported.
      {2, false, 200, row_action_type::cancel, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.left_look ? "" : ", no left look"));
    load();
    // The delegate outlives the table of each case, so its list is emptied to keep the calls of
    // one case out of the next.
    swipes->swiped.clear();
    swipes->mode = c.mode;
    // Without a left look the row still moves at first, since its cell starts displaced.
    swipes->swipe_looks = looks(true, true);
    swipe_row(1, -300, false);
    // Swaps the looks between the drag and the release, so the swipe starts with a left look and
    // ends without one.
    if (!c.left_look) action(1).swipe_actions = looks(false, true);
    release(-300, 45);
    EXPECT_NEAR(cell_x(1), c.cell_x, 0.005);
    EXPECT_EQ(action(1).row_action, c.action);
    run_animations();
    ASSERT_EQ(static_cast<int>(swipes->swiped.size()), c.calls);
    // Mode 0 makes no call, so there is no first entry to read.
    if (c.calls > 0) {
      EXPECT_EQ(swipes->swiped[0].rows, c.told);
    }
  }
}

TEST_F(RowSwipeTest, ABulkRowTakesTheRowsAboveAlongAndABulkSwipeToTheRightActsOnNone) {
  load();
  // Marked before the press, so that the flag is in place when the swipe starts. No row is
  // selected by hand: the rows above join only because of it.
  cell(4).bulk = true;
  press(0, 4 * 30 + 15);
  drag(-150, 4 * 30 + 15);
  EXPECT_TRUE(table->is_bulk);
  // The bulk numbers hold just the rows above, without the pressed row 4. The swipe rows hold all
  // five, row 4 first.
  EXPECT_EQ(table->bulk_row_numbers, (std::set<std::int64_t>{0, 1, 2, 3}));
  EXPECT_EQ(swipe_rows(), (std::vector<std::int64_t>{4, 0, 1, 2, 3}));
  for (std::int64_t row = 0; row <= 4; ++row) EXPECT_NEAR(cell_x(row), 200 + table->damped_swipe_offset(-150), 1e-9);
  EXPECT_DOUBLE_EQ(cell_x(5), 200) << "rows below are not taken";

  // Back toward the right: the cells return toward their places, showing no look.
  drag(-60, 4 * 30 + 15);
  // Still left of the start, so the cells follow the curve: 60 gives about 54.5, which brings them
  // to about 145.5.
  EXPECT_NEAR(cell_x(0), 200 + table->damped_swipe_offset(-60), 1e-9);
  drag(150, 4 * 30 + 15);
  drag(160, 4 * 30 + 15);
  EXPECT_DOUBLE_EQ(cell_x(0), 200) << "a bulk swipe shows no look while moving right";

  // 300 points are beyond the limit, so a single row with a right look would fly out. The bulk
  // rows are cancelled instead, and the delegate still gets one call, with an empty list.
  release(300, 4 * 30 + 15);
  for (std::int64_t row = 0; row <= 4; ++row) {
    EXPECT_DOUBLE_EQ(cell_x(row), 200);
    EXPECT_EQ(action(row).row_action, row_action_type::cancel);
  }
  run_animations();
  ASSERT_EQ(swipes->swiped.size(), 1u);
  EXPECT_TRUE(swipes->swiped[0].rows.empty());
  EXPECT_FALSE(swipes->swiped[0].toward_left);
}

TEST_F(RowSwipeTest, ABulkRowSwipedLeftFliesOutWithTheRowsAbove) {
  load();
  cell(4).bulk = true;
  swipe_row(4, -300, true);
  run_animations();
  ASSERT_EQ(swipes->swiped.size(), 1u);
  // The delegate gets the same order as the swipe rows, the pressed row before those above it.
  EXPECT_EQ(swipes->swiped[0].rows, (std::vector<std::int64_t>{4, 0, 1, 2, 3}));
  for (std::int64_t row = 0; row <= 4; ++row) EXPECT_DOUBLE_EQ(cell_x(row), -800);
}

TEST_F(RowSwipeTest, AMouseSwipeTurnsScrollingOffUntilTheRelease) {
  load();
  swipe_row(1, -50, false);
  EXPECT_FALSE(table->scroll_view->scroll_enabled);
  release(-50, 45);
  EXPECT_TRUE(table->scroll_view->scroll_enabled);
}

TEST_F(RowSwipeTest, ATrackpadGestureSwipesTheRowUnderThePointerAndLeavesScrollingOn) {
  struct Case {
    bool inverted;
    double side;  // where steps of scrollingDeltaX −50 move the cell
  };
  // The same steps are sent in both passes. The inverted flag alone turns the cell's direction
  // round, so the expected side changes sign and the deltas do not.
  for (const auto& c : {Case{false, 1}, Case{true, -1}}) {
    SCOPED_TRACE(c.inverted ? "inverted" : "not inverted");
    load();
    swipes->swiped.clear();
    table->scroll_view->trackpad_swipe_enabled = true;
    OVLEvent event;
    event.kind = OVLEventKind::scroll_wheel;
    // y 75 is the middle of row 2. No mouse press comes first: the gesture's first event selects
    // the row under the pointer.
    event.point = {100, 75};
    event.unit = OVLScrollUnit::surface;
    event.source = OVLScrollSource::touchpad;
    event.direction_inverted_from_device = c.inverted;
    event.phase = OVLEventPhase::began;
    event.scrolling_delta_x = -5;
    table->scroll_view->scroll_wheel(event);
    EXPECT_EQ(table->selected_rows, (std::set<std::int64_t>{2}));
    event.phase = OVLEventPhase::changed;
    for (int step = 0; step < 6; ++step) {
      event.scrolling_delta_x = -50;
      table->scroll_view->scroll_wheel(event);
    }
    EXPECT_TRUE(table->horizontal_swiping);
    EXPECT_TRUE(table->scroll_view->scroll_enabled);
    // Six steps of 50 add up to 300. The -5 of the first event is not part of the sum, or the
    // offset would be that of 305.
    EXPECT_NEAR(cell_x(2), 200 + table->damped_swipe_offset(c.side * 300), 1e-9);
    EXPECT_DOUBLE_EQ(table->scroll_view->scroll_origin().y, 0) << "the gesture does not scroll";
    event.phase = OVLEventPhase::ended;
    event.scrolling_delta_x = 0;
    table->scroll_view->scroll_wheel(event);
    EXPECT_FALSE(table->horizontal_swiping);
    // The distance gathered over the steps is back at zero, so the next gesture does not start
    // from 300.
    EXPECT_EQ(table->progressive_swipe, 0);
    run_animations();
    ASSERT_EQ(swipes->swiped.size(), 1u);
    EXPECT_EQ(swipes->swiped[0].toward_left, c.side < 0);
  }
}

TEST_F(RowSwipeTest, WithoutADelegateACompletedSwipeLeavesTheCellsWhereTheyAre) {
  load();
  swipe_row(1, -300, false);
  const double dragged = cell_x(1);
  ASSERT_LT(dragged, 200);
  // Removed only after the drag, so the swipe has begun with its looks and is past the limit when
  // the release finds no one to ask for an end mode.
  table->table_delegatex.reset();
  release(-300, 45);
  run_animations();
  EXPECT_DOUBLE_EQ(cell_x(1), dragged);
  EXPECT_EQ(action(1).row_action, row_action_type::none);
  EXPECT_EQ(action(1).heard.back(), "moved 1 1") << "no hook after the drag";
  EXPECT_TRUE(table->scroll_view->scroll_enabled);
}

TEST_F(RowSwipeTest, ASwipeWithoutASelectedRowMovesNothingAndTellsNoOne) {
  // Five rows of 30 end at y 150, so the press at 200 meets none. Row 1 is selected first, to show
  // that the press empties the selection.
  load(400, 5);
  table->set_row_selected(1, true, false, true, false);
  press(0, 200);  // below the rows: the selection empties
  ASSERT_TRUE(table->selected_rows.empty());
  drag(-300, 200);
  // The drag still counts as a swipe and only its list of rows is empty, so the release must also
  // cope with no rows and turn scrolling back on.
  EXPECT_TRUE(table->horizontal_swiping);
  EXPECT_TRUE(table->horizontal_swipe_rows.empty());
  release(-300, 200);
  run_animations();
  EXPECT_TRUE(swipes->swiped.empty());
  for (std::int64_t row = 0; row < 5; ++row) EXPECT_DOUBLE_EQ(cell_x(row), 200);
  EXPECT_TRUE(table->scroll_view->scroll_enabled);
}

TEST_F(RowSwipeTest, WithoutSwipesADragOnTheTableMovesNothing) {
  load();
  // Turned off after the load, so the action layers exist and it is the flag at the time of the
  // drag that stops the swipe.
  table->use_horizontal_swipe = false;
  swipe_row(1, -300, true);
  EXPECT_FALSE(table->horizontal_swiping);
  EXPECT_EQ(swipes->looks_asked, 0);
  EXPECT_TRUE(table->scroll_view->scroll_enabled);
}

}  // namespace
}  // namespace nova::test
