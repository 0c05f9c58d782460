// The layer table controller over a real list monitor: its rows are the monitor's objects, an
// appearance change reloads, the base identity applies no change set; and a seeded run of random
// commits and scrolls after which every placed row shows the monitor's object at its row.
#include "ChangeSetRig.h"

#include <random>

namespace nova::test {
namespace {

class TableControllerTest : public LayerRig {
 protected:
  // The values are spaced 10 apart (0, 10, 20 for three items), which leaves room for a later
  // add(15) to land between existing ones. The store and the identity are set before start_list,
  // and the table already has its host and frame by then.
  void start(std::int64_t items, bool fixed_identity = true) {
    for (std::int64_t i = 0; i < items; ++i) store.add(i * 10);
    controller->store = &store;
    controller->fixed_identity = fixed_identity;
    table = controller->table_view();
    table->nsview = host;
    table->set_frame({0, 0, 400, 600});
    root->add_sublayer(table);
    controller->start_list();
    commit_built();
  }
  // The main queue is drained first, then frames run until the operations have finished. The limit
  // of 200 frames turns an operation that never ends into a failure instead of a hang. A failed
  // ASSERT here leaves only this helper, not the calling test.
  void settle() {
    nova::drain_main_queue();
    for (int frame = 0; frame < 200 && nova::OperationQueue::main().operation_count() > 0; ++frame) frame_after(0.1);
    ASSERT_EQ(nova::OperationQueue::main().operation_count(), 0u);
  }
  // The cast throws if the view holds no ObjectId, so use this only for a layer that shows a row
  // of the list.
  static nova::data::ObjectId object_of(const OVLRowView& view) { return std::any_cast<nova::data::ObjectId>(view.object); }

  // The controller keeps a plain pointer to the store, so the store is declared first and is
  // destroyed after the fixture's reference to the controller.
  RankedStore store;
  std::shared_ptr<RankedListController> controller = std::make_shared<RankedListController>();
  std::shared_ptr<OVLTableView> table;
};

TEST_F(TableControllerTest, RowsAreTheMonitorsObjectsAndARowPastThemHasNoObject) {
  start(3);
  EXPECT_EQ(table->row_height, 60);
  EXPECT_EQ(table->name(), "table");
  EXPECT_EQ(table->number_of_rows, 3);
  auto second = controller->row_view_for_row(*table, 1);
  EXPECT_EQ(object_of(*second), controller->monitor()->objects()[1]);
  // Row 5 lies past the three objects. The controller still returns a layer, but leaves its object
  // empty instead of reading beyond the list.
  auto past = controller->row_view_for_row(*table, 5);
  EXPECT_FALSE(past->object.has_value());
}

TEST_F(TableControllerTest, AnAppearanceChangeClearsTheSelectionAndScrollsToTheTop) {
  start(50);
  table->set_row_selected(3, true, false, true, false);
  // Fifty rows of 60 make 3000 of content for a 600 view, so an offset of 600 can be reached. The
  // check below confirms that the list really moved; otherwise the final comparison with 0 would
  // prove nothing.
  table->scroll_view->scroll_to_point(scroll_source::code, false, 0, 600);
  commit_built();
  ASSERT_GT(table->scroll_view->scroll_origin().y, 0);
  controller->update_dark_mode();
  EXPECT_FALSE(table->selected_rows.empty());  // the reload waits for the main queue
  nova::drain_main_queue();
  EXPECT_TRUE(table->selected_rows.empty());
  EXPECT_EQ(table->scroll_view->scroll_origin().y, 0);
}

TEST_F(TableControllerTest, TheBaseIdentityAppliesNoChangeSet) {
  // With the identity left unfixed the monitor still sees the new item and counts 4, but the table
  // keeps its 3 rows.
  start(3, false);
  store.add(15);
  settle();
  EXPECT_EQ(controller->monitor()->count(), 4u);
  EXPECT_EQ(table->number_of_rows, 3);
  // 36 characters is the length of a UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(controller->monitor_updater_guid()->size(), 36u);
}

TEST_F(TableControllerTest, ACommitUnderTheShownIdentityReachesTheRows) {
  start(3);
  store.add(15);
  settle();
  EXPECT_EQ(table->number_of_rows, 4);
  for (std::int64_t row = 0; row < 4; ++row) {
    // The layers need not be stored in row order, so the one for each row is searched for by its
    // number.
    const OVLRowView* view = nullptr;
    for (const auto& v : table->row_views) {
      if (v->row() == row) view = v.get();
    }
    ASSERT_TRUE(view) << row;
    EXPECT_EQ(object_of(*view), controller->monitor()->objects()[static_cast<std::size_t>(row)]);
  }
}

// Random commits of insertions, deletions, moves (rank changes) and edits over up to 2,000 rows,
// with random scrolls and selections between them; sometimes a second commit arrives while the
// first one's animation runs, and sometimes the list scrolls before a set's operation has run.
TEST_F(TableControllerTest, AfterRandomCommitsEveryPlacedRowShowsTheMonitorsObjectAtItsRow) {
  // The fixed seed makes a failure repeatable. The remainder is used because mt19937's sequence is
  // set by the standard, while the library's distributions may differ between platforms. Adding or
  // removing a pick changes the choices after it.
  std::mt19937 random(20261217);
  // Gives 0 to n - 1, and 0 for an n of zero or less without drawing a number.
  const auto pick = [&](std::int64_t n) { return n <= 0 ? 0 : static_cast<std::int64_t>(random() % static_cast<unsigned>(n)); };
  start(0);
  const auto& rank = *store.item().attribute("rank");
  const auto& note = *store.item().attribute("note");
  table->allow_multiple_selection = true;
  store.commit([&](nova::data::Transaction& t) {
    for (int i = 0; i < 2000; ++i) t.create(store.item()).set_int(rank, pick(100'000));
  });
  settle();
  const auto scroll_anywhere = [&] {
    table->scroll_view->scroll_to_point(scroll_source::code, false, 0,
                                        static_cast<double>(pick(static_cast<std::int64_t>(table->table_height))));
  };
  int early_scrolls = 0;
  // Set only after the first 2000 rows have settled, so early_scrolls counts scrolls made during
  // the random steps. About one call in four scrolls.
  controller->after_change = [&] {
    if (pick(4) != 0) return;
    scroll_anywhere();
    ++early_scrolls;
  };
  for (int step = 0; step < 150; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
   // One or two commits go in before settle(), so the second can meet the first while it is still
   // being applied.
   for (int burst = 1 + static_cast<int>(pick(2)); burst > 0; --burst) {
    const auto& listed = controller->monitor()->objects();
    const auto count = static_cast<std::int64_t>(listed.size());
    const auto any = [&] { return listed[static_cast<std::size_t>(pick(count))]; };
    // Rows near the screen are chosen more often, so that the band sees changes too.
    const auto near = [&] {
      const auto top = static_cast<std::int64_t>(table->scroll_view->scroll_origin().y / 60);
      // With the offset at 6000 the top row is 100, so the choice falls between rows 70 and 129,
      // clamped to the list. The clamp needs at least one row, which holds because existing rows
      // are picked only when count is 50 or more.
      return listed[static_cast<std::size_t>(std::clamp<std::int64_t>(top - 30 + pick(60), 0, count - 1))];
    };
    store.commit([&](nova::data::Transaction& t) {
      const int changes = 1 + static_cast<int>(pick(12));
      std::set<std::int64_t> touched;
      for (int n = 0; n < changes; ++n) {
        // 0 inserts, 1 deletes, 2 changes the rank and 3 edits the note. Below 50 rows it only
        // inserts, so the list cannot run dry.
        const int what = static_cast<int>(count < 50 ? 0 : pick(4));
        if (what == 0) {
          t.create(store.item()).set_int(rank, pick(100'000));
          continue;
        }
        const auto id = pick(2) ? near() : any();
        // An object is changed at most once per commit, so one that was just deleted is not edited
        // or deleted again.
        if (!touched.insert(id.row).second) continue;
        auto object = t.object(id);
        if (what == 1) t.delete_object(object);
        else if (what == 2) object.set_int(rank, pick(100'000));
        else object.set_string(note, "edited " + std::to_string(step));
      }
    });
   }
    settle();
    switch (pick(4)) {
      case 0:
        scroll_anywhere();
        break;
      case 1:
        if (table->number_of_rows > 0) table->select_with_event(pick(table->number_of_rows), nullptr, 0);
        break;
      case 2:
        table->select_all();
        break;
      default:
        break;
    }
    commit_built();

    const auto& now = controller->monitor()->objects();
    ASSERT_EQ(table->number_of_rows, static_cast<std::int64_t>(now.size()));
    std::set<std::int64_t> rows;
    for (const auto& view : table->row_views) {
      // A negative row marks a layer that stands for no row, so there is nothing to compare.
      if (view->row() < 0) continue;
      ASSERT_TRUE(rows.insert(view->row()).second) << "two layers show row " << view->row();
      // An idle layer keeps its row number and so takes part in the duplicate check above, but its
      // contents may be out of date and are not compared.
      if (std::find(table->unused_row_views.begin(), table->unused_row_views.end(), view) !=
          table->unused_row_views.end()) {
        continue;
      }
      ASSERT_LT(view->row(), table->number_of_rows);
      ASSERT_EQ(object_of(*view), now[static_cast<std::size_t>(view->row())]) << "row " << view->row();
      // Rows are placed by their centre: row 2 has to be drawn at 2.5 * 60 = 150.
      ASSERT_DOUBLE_EQ(view->drawn_position().y, (static_cast<double>(view->row()) + 0.5) * 60) << "row " << view->row();
      ASSERT_EQ(view->selected, table->selected_rows.contains(view->row())) << "row " << view->row();
    }
    // The set is ordered, so checking its last element is enough to show that no selected row lies
    // past the end after deletions.
    if (!table->selected_rows.empty()) ASSERT_LT(*table->selected_rows.rbegin(), table->number_of_rows);
  }
  // Guards the test itself: without enough early scrolls, the case of a list that moves before its
  // change is applied would go untested.
  EXPECT_GT(early_scrolls, 10);
}

}  // namespace
}  // namespace nova::test
