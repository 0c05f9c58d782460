// Tables of plain widgets over a real list monitor: the rows follow each commit as one batch,
// clicks reach the controller after the table selected the row, the selection survives a
// refetch by its object, and cells carry the controller's reuse identifier.
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Model.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"
#include "Toolkit/WidgetTables/VLMColumnTableView.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/GuiTest.h"
#include "guisupport/XInput.h"
#include "support/TestFolders.h"

#include <giomm/menu.h>
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/settings.h>
#include <gtkmm/window.h>

#include <random>

using namespace nova::test;
using nova::data::ObjectId;
using nova::data::Transaction;

namespace {

// Built once, at the first call, and never deleted, so the references to its entity and attributes
// handed out below stay valid until the process ends.
const nova::data::Model& rows_model() {
  static const nova::data::Model* model = [] {
    auto* m = new nova::data::Model("WidgetTableRows");
    m->entity("Row").attribute("rank", nova::data::AttributeType::int64).attribute("title", nova::data::AttributeType::string);
    m->finalize();
    return m;
  }();
  return *model;
}

// The fixture, the cells and the controller all reach the schema through these three accessors, so
// the names are spelled out in one place.
const nova::data::Entity& row_entity() { return rows_model().entity_ref("Row"); }
const nova::data::Attribute& rank_key() { return *row_entity().attribute("rank"); }
const nova::data::Attribute& title_key() { return *row_entity().attribute("title"); }

// Shows a row's title.
class TitleCell : public VLMTableCellView {
 public:
  TitleCell() : label(Gtk::make_managed<Gtk::Label>()) { add_subview(*label); }
  // The base class gets the object first, since the tests read object_value as well as the text.
  // The pointer form of any_cast gives null for another type, in which case the label keeps its
  // old text. A row without a title shows an empty one.
  void set_object(const std::any& object) override {
    VLMTableCellView::set_object(object);
    ++fills;
    if (const auto* stored = std::any_cast<nova::data::Object>(&object)) {
      label->set_text(stored->get_string(title_key()).value_or(""));
    }
  }
  Gtk::Label* label;
  // Counts every call, whatever the object, so a test can see a refill that leaves the text
  // unchanged.
  int fills = 0;
};

// Shows a row's rank.
class RankCell : public VLMTableCellView {
 public:
  RankCell() : label(Gtk::make_managed<Gtk::Label>()) { add_subview(*label); }
  // Works as the title cell does, but does not count its fills.
  void set_object(const std::any& object) override {
    VLMTableCellView::set_object(object);
    if (const auto* stored = std::any_cast<nova::data::Object>(&object)) {
      label->set_text(std::to_string(stored->get_int(rank_key())));
    }
  }
  Gtk::Label* label;
};

}  // namespace

// At global scope, so that its class name is plain.
class WidgetRowsController : public VLMCoreTableViewController {
 public:
  // The stack and the request must be set before start(), because make_monitor builds the monitor
  // from them.
  std::shared_ptr<nova::data::Stack> stack;
  nova::data::FetchRequest request{row_entity()};
  // What the controller heard: (row, the table's selected row then).
  std::vector<std::pair<std::size_t, std::optional<std::size_t>>> clicked;
  std::vector<std::size_t> right_clicked;
  std::vector<std::size_t> menus_asked;
  // Null until a test sets it, so by default the controller is asked for a menu but offers none.
  Glib::RefPtr<Gio::Menu> menu;

  // A monitor the test keeps, or a new one over the request.
  std::shared_ptr<nova::data::ListMonitor> shared_monitor;

  // A shared monitor wins over the request. It lets a test hold the monitor beyond the
  // controller's life.
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override {
    return shared_monitor ? shared_monitor : nova::data::ListMonitor::make(stack, request);
  }
  VLMTableCellView* make_cell_view() override { return Gtk::make_managed<TitleCell>(); }
  // Also called for a single click, despite its name. The selection is read at the moment of the
  // call, which is how a test sees that the row was selected before the controller heard of the
  // click.
  void double_clicked(std::size_t row, const VLMTableEvent&) override {
    clicked.emplace_back(row, table_view().selected_row());
  }
  void did_right_click_row(std::size_t row, const VLMTableEvent&) override { right_clicked.push_back(row); }
  Glib::RefPtr<Gio::MenuModel> menu_for_row(std::size_t row, const VLMTableEvent&) override {
    menus_asked.push_back(row);
    return menu;
  }
};

// The same rows in a table of two columns: the title, and the rank in 60 points.
class WidgetColumnsController : public WidgetRowsController {
 public:
  std::vector<VLMTableColumn> table_columns() override { return {{"Title", "Title", 0}, {"Rank", "Rank", 60}}; }
  // Chooses the cell by the column's identifier; any column other than Rank gets a title cell.
  VLMTableCellView* make_column_cell_view(const VLMTableColumn& column) override {
    if (column.identifier == "Rank") return Gtk::make_managed<RankCell>();
    return Gtk::make_managed<TitleCell>();
  }
  // Overridden again because the selection of this form lives in the column view, not in the plain
  // table the base version asks.
  void double_clicked(std::size_t row, const VLMTableEvent&) override {
    clicked.emplace_back(row, column_view().selected_row());
  }
  std::vector<std::size_t> selection_changes;
  void column_table_selection_did_change(VLMColumnTableView& table) override {
    // 999 stands for no selected row. It lies beyond the rows of the test that reads this list,
    // which has five.
    selection_changes.push_back(table.selected_row().value_or(999));
  }
};

namespace {

// Gives each test its own store in a scratch folder and a controller that is configured but not
// started. Rows added before show() are in the first fetch; later changes reach the table as
// batches.
class CoreTableTest : public ::testing::Test {
 protected:
  // Expects the controller to exist already, since the stack and request are set on it. A derived
  // fixture that wants another controller must therefore replace it before calling this.
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    nova::data::StackOptions options;
    options.file = folder.path() / "rows.sqlite";
    options.model = &rows_model();
    stack = nova::data::Stack::open(std::move(options));
    controller->stack = stack;
    // Ascending by rank, so rows added in any order are listed from the lowest rank up.
    controller->request = nova::data::FetchRequest(row_entity()).order_by("rank");
  }
  void TearDown() override {
    // Tests that never show a window leave this null. The view is the controller's, so it is taken
    // out before the window is destroyed.
    if (window) {
      window->unset_child();
      window->destroy();
    }
  }
  // An empty title becomes one made from the rank, so add(30) stores "row 30". Unlike commit(),
  // this does not drain the main queue, so a test that adds rows after the start must do so
  // itself.
  ObjectId add(std::int64_t rank, const std::string& title = {}) {
    return stack->perform_sync([&](Transaction& t) {
      auto row = t.create(row_entity());
      row.set_int(rank_key(), rank);
      row.set_string(title_key(), title.empty() ? "row " + std::to_string(rank) : title);
      return row.id();
    });
  }
  // Draining the main queue delivers the monitor's report and lets the controller apply its batch,
  // so callers can compare the rows as soon as this returns.
  void commit(const std::function<void(Transaction&)>& body) {
    stack->perform_sync(body);
    nova::drain_main_queue();
  }
  // The controller's view in a window of that size, started.
  void show(int width = 400, int height = 500) {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(width, height);
    window->set_child(controller->view());
    window->present();
    controller->start();
    // Clicks are aimed by coordinates, so the table must be mapped and have a height first; the
    // two frames after that let the layout settle.
    ASSERT_TRUE(wait_until([&] { return table().get_mapped() && table().get_height() > 0; }));
    ASSERT_TRUE(wait_frames(table(), 2));
  }
  VLMTableView& table() { return controller->table_view(); }
  // Takes the interface that the list and the column view share, so both fixtures use it. Each row
  // must hold an ObjectId, otherwise the cast throws.
  static std::vector<ObjectId> ids_of(VLMTableRows& shown) {
    std::vector<ObjectId> ids;
    for (guint i = 0; i < shown.rows()->get_n_items(); ++i) ids.push_back(std::any_cast<ObjectId>(shown.rows()->get_item(i)->object));
    return ids;
  }
  std::vector<ObjectId> table_ids() { return ids_of(table()); }
  // Seeded commits of deletions, insertions, moves and updates, after each of which the table's
  // rows are the monitor's objects.
  void check_seeded_commits(VLMTableRows& shown, std::mt19937& random) {
    // The random draws are made in a fixed sequence, so the same seed replays the same commits.
    // Adding or reordering a draw changes every round after it.
    for (int round = 0; round < 60; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Taken before the commit, so that every pick indexes the list as it stood at the start of
      // the round.
      const std::vector<ObjectId> listed = controller->monitor()->objects();
      commit([&](Transaction& t) {
        // An empty list allows insertions only, which also keeps the modulo by its size below from
        // dividing by zero. Otherwise a round has 0 to 2 deletions, 0 to 3 moves, 0 or 1 update
        // and 0 to 2 insertions.
        const int deletions = listed.empty() ? 0 : static_cast<int>(random() % 3);
        const int moves = listed.empty() ? 0 : static_cast<int>(random() % 4);
        const int updates = listed.empty() ? 0 : static_cast<int>(random() % 2);
        const int insertions = static_cast<int>(random() % 3);
        for (int i = 0; i < moves; ++i) {
          // A new rank moves the row because the list is ordered by rank. The same row may be
          // picked more than once in a round, and so may a rank that another row already has.
          if (auto row = t.object(listed[random() % listed.size()])) row.set_int(rank_key(), random() % 100);
        }
        for (int i = 0; i < updates; ++i) {
          if (auto row = t.object(listed[random() % listed.size()])) row.set_string(title_key(), "changed " + std::to_string(round));
        }
        // Deletions come after the moves and updates, so one commit can change a row and then
        // delete it. The test on the object skips a pick that no longer yields one.
        for (int i = 0; i < deletions; ++i) {
          if (auto row = t.object(listed[random() % listed.size()])) t.delete_object(row);
        }
        for (int i = 0; i < insertions; ++i) t.create(row_entity()).set_int(rank_key(), random() % 100);
      });
      // Compared with the monitor and not with a sorted list of our own, because rows of equal
      // rank have no order that the request fixes. The first mismatch ends the run, and the trace
      // names its round.
      ASSERT_EQ(ids_of(shown), controller->monitor()->objects());
    }
  }

  // Null both when the object is not listed and when its row has no cell at present, so callers
  // wait for a cell before they use it.
  TitleCell* cell_of(ObjectId id) {
    for (guint i = 0; i < table().rows()->get_n_items(); ++i) {
      auto item = table().rows()->get_item(i);
      if (std::any_cast<ObjectId>(item->object) == id) return dynamic_cast<TitleCell*>(item->cell);
    }
    return nullptr;
  }
  // The middle of a row, in the table's coordinates.
  double row_y(std::size_t row) const { return static_cast<double>(row) * 40 + 20; }

  // Declared first and so destroyed last: the window, the controller and the stack go before the
  // folder that holds the store's file.
  ScratchFolder folder;
  std::shared_ptr<nova::data::Stack> stack;
  std::shared_ptr<WidgetRowsController> controller = std::make_shared<WidgetRowsController>();
  std::unique_ptr<Gtk::Window> window;
};

// Reports every insertion a second time, as a monitor that repeats itself would.
class RepeatingObserver : public nova::data::ListMonitorObserver {
 public:
  explicit RepeatingObserver(WidgetRowsController& target) : target_(target) {}
  // Passes the insertion straight to the controller, which has already been or will be told of it
  // by the monitor too. Only insertions are repeated.
  void did_insert_object(nova::data::ListMonitor& monitor, ObjectId id, std::size_t row) override {
    target_.did_insert_object(monitor, id, row);
  }

 private:
  WidgetRowsController& target_;
};

TEST_F(CoreTableTest, TheRowsAreTheMonitorsObjectsInCellsNamedAfterTheController) {
  // Added out of order, so that row 0 is rank 10 only if the request's order is applied.
  for (std::int64_t rank : {30, 10, 20}) add(rank);
  show();
  EXPECT_EQ(table_ids(), controller->monitor()->objects());
  EXPECT_EQ(controller->cell_identifier(), "WidgetRowsController_");
  // Cells are made as the view needs them, so a row can be listed before it has one.
  ASSERT_TRUE(wait_until([&] { return cell_of(controller->monitor()->object_at(0)) != nullptr; }));
  TitleCell* first = cell_of(controller->monitor()->object_at(0));
  EXPECT_EQ(first->get_name(), "WidgetRowsController_");
  EXPECT_EQ(first->label->get_text(), "row 10");
  EXPECT_EQ(std::any_cast<ObjectId>(first->object_value), controller->monitor()->object_at(0));
  // row_y() counts on this height of 40 when it aims the clicks.
  EXPECT_EQ(first->get_height(), 40);
}

TEST_F(CoreTableTest, ABatchInsertsARowReportedTwiceOnceAndFillsTheUpdatedRowAgain) {
  std::vector<ObjectId> ids;
  // Ranks 10 to 80 in steps of 10, so ids[5] is the row of rank 60.
  for (std::int64_t rank = 10; rank <= 80; rank += 10) ids.push_back(add(rank));
  show();
  ASSERT_TRUE(wait_until([&] { return cell_of(ids[5]) != nullptr; }));
  RepeatingObserver repeating(*controller);
  controller->monitor()->add_observer(&repeating);
  std::vector<std::tuple<guint, guint, guint>> changes;
  // Connected once the table is filled, so only the changes of the batch below are recorded.
  table().rows()->signal_items_changed().connect(
      [&](guint position, guint removed, guint added) { changes.emplace_back(position, removed, added); });

  ObjectId inserted;
  commit([&](Transaction& t) {
    auto row = t.create(row_entity());
    // Rank 25 falls between 20 at row 1 and 30 at row 2, so the new row goes in at 2.
    row.set_int(rank_key(), 25);
    row.set_string(title_key(), "new at 2");
    inserted = row.id();
    t.object(ids[5]).set_string(title_key(), "row 60 changed");
  });
  // The repeater is a local object and must leave the monitor before it goes out of scope.
  controller->monitor()->remove_observer(&repeating);

  // A single change at position 2, nothing removed and one added: the repeated report is dropped,
  // and the updated row is refilled without being removed and inserted again.
  EXPECT_EQ(changes, (std::vector<std::tuple<guint, guint, guint>>{{2, 0, 1}}));
  EXPECT_EQ(table_ids(), controller->monitor()->objects());
  EXPECT_EQ(table_ids()[2], inserted);
  ASSERT_TRUE(wait_until([&] { return cell_of(ids[5]) != nullptr; }));
  EXPECT_EQ(cell_of(ids[5])->label->get_text(), "row 60 changed");
  // The four pending lists are empty after the batch, so nothing is carried into the next one.
  EXPECT_TRUE(controller->to_insert.empty());
  EXPECT_TRUE(controller->to_delete.empty());
  EXPECT_TRUE(controller->to_reload.empty());
  EXPECT_TRUE(controller->to_move.empty());
}

TEST_F(CoreTableTest, SeededCommitsOfDeletionsInsertionsAndMovesKeepTheRowsEqualToTheMonitor) {
  // A fixed seed, and a generator whose output the standard defines, make a failing round
  // repeatable.
  std::mt19937 random(50);
  for (int i = 0; i < 12; ++i) add(static_cast<std::int64_t>(random() % 100));
  show();
  check_seeded_commits(table(), random);
}

TEST_F(CoreTableTest, ASingleClickReachesTheControllerAfterTheRowIsSelected) {
  for (std::int64_t rank = 10; rank <= 80; rank += 10) add(rank);
  show();
  // The middle of row 3 is at 3 * 40 + 20 = 140.
  ASSERT_TRUE(click_at(table(), 100, row_y(3)));
  ASSERT_TRUE(wait_until([&] { return !controller->clicked.empty(); }));
  // Row 3 with row 3 already selected. Had the click been reported before the selection, the
  // second value would have been empty.
  EXPECT_EQ(controller->clicked.front(), (std::pair<std::size_t, std::optional<std::size_t>>{3, 3}));
  EXPECT_EQ(controller->selected_object().has_value(), true);
  EXPECT_EQ(std::any_cast<ObjectId>(*controller->selected_object()), controller->monitor()->object_at(3));

  // A double click reports its first click only; a click below the last row reports nothing. A
  // last single click marks the end of what was heard. The double-click time is long, so that a
  // busy machine still sees the two clicks as one double click.
  auto settings = Gtk::Settings::get_default();
  const int double_click_time = settings->property_gtk_double_click_time();
  // In milliseconds. The settings object is shared by all tests in the process, so the old value
  // is put back at the end.
  settings->property_gtk_double_click_time() = 5000;
  ASSERT_TRUE(click_at(table(), 100, row_y(1), 1, 2));
  // row_y(8) + 40 is 380. The eight rows end at 320, so the click lands in the empty part of the
  // table.
  ASSERT_TRUE(click_at(table(), 100, row_y(8) + 40));
  ASSERT_TRUE(click_at(table(), 100, row_y(0)));
  // Waiting for the final click on row 0 means that whatever the two earlier ones reported is
  // already in the list.
  ASSERT_TRUE(wait_until([&] { return controller->clicked.size() >= 3 && controller->clicked.back().first == 0; }));
  std::vector<std::size_t> rows;
  for (const auto& [row, selected] : controller->clicked) rows.push_back(row);
  // The 3 comes from the first click of the test, the double click adds one 1 and the click below
  // the rows adds nothing.
  EXPECT_EQ(rows, (std::vector<std::size_t>{3, 1, 0}));
  settings->property_gtk_double_click_time() = double_click_time;
}

TEST_F(CoreTableTest, ARightClickAsksForTheRowsMenuAndShowsIt) {
  for (std::int64_t rank = 10; rank <= 40; rank += 10) add(rank);
  show();
  // Button 3 on row 2. The menu is still null, so the controller is told of the click and asked,
  // and no menu is needed for that.
  ASSERT_TRUE(click_at(table(), 100, row_y(2), 3));
  ASSERT_TRUE(wait_until([&] { return !controller->menus_asked.empty(); }));
  EXPECT_EQ(controller->right_clicked, std::vector<std::size_t>{2});
  EXPECT_EQ(controller->menus_asked, std::vector<std::size_t>{2});
  // A right click does not go through the path of the ordinary clicks.
  EXPECT_TRUE(controller->clicked.empty());

  controller->menu = Gio::Menu::create();
  controller->menu->append("Open", "app.nothing");
  ASSERT_TRUE(click_at(table(), 100, row_y(1), 3));
  ASSERT_TRUE(wait_until([&] { return controller->menus_asked.size() == 2; }));
  Gtk::PopoverMenu* shown = nullptr;
  // The popover is looked for among the table's direct children, which is where the table is
  // expected to attach it.
  for (Gtk::Widget* child = table().get_first_child(); child; child = child->get_next_sibling()) {
    if (auto* popover = dynamic_cast<Gtk::PopoverMenu*>(child)) shown = popover;
  }
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(wait_until([&] { return shown->get_visible(); }));
  // Closed here so that the table is not torn down with its menu open.
  shown->popdown();
}

TEST_F(CoreTableTest, SelectingAnObjectNotListedChangesNothingAndNoneDeselects) {
  for (std::int64_t rank = 10; rank <= 40; rank += 10) add(rank);
  show();
  const ObjectId second = controller->monitor()->object_at(1);
  controller->select_object(std::any(second));
  EXPECT_EQ(table().selected_row(), 1u);
  ObjectId unknown = second;
  // A copy of a real id with only the row number changed, so it fails for not being listed and not
  // for its entity.
  unknown.row = 999999;
  controller->select_object(std::any(unknown));
  // An object of an unrelated type must be ignored too, and must not make the cast throw.
  controller->select_object(std::any(std::string("not an object of the list")));
  EXPECT_EQ(table().selected_row(), 1u);
  // Only an absent object clears the selection; an unknown one, as above, leaves it alone.
  controller->select_object(std::nullopt);
  EXPECT_FALSE(table().selected_row());
  EXPECT_FALSE(controller->selected_object());
}

TEST_F(CoreTableTest, ARefetchKeepsTheSelectedObjectAtItsNewRowOrDeselectsWhenItIsGone) {
  for (std::int64_t rank = 10; rank <= 50; rank += 10) add(rank);
  show();
  const ObjectId second = controller->monitor()->object_at(1);
  controller->select_object(std::any(second));

  // Reversing the order lists 50, 40, 30, 20, 10, so the object of rank 20 goes from row 1 to row
  // 3. A selection kept by row number would now be on rank 40.
  controller->monitor()->set_request(nova::data::FetchRequest(row_entity()).order_by("rank", false));
  nova::drain_main_queue();
  EXPECT_EQ(table_ids(), controller->monitor()->objects());
  EXPECT_EQ(table().selected_row(), 3u);
  EXPECT_EQ(std::any_cast<ObjectId>(*controller->selected_object()), second);

  // The filter drops the selected object itself. The selection must then be empty and not pass to
  // whatever row takes its place.
  controller->monitor()->set_request(nova::data::FetchRequest(row_entity()).where(nova::data::Key("rank") != 20));
  nova::drain_main_queue();
  EXPECT_EQ(table_ids(), controller->monitor()->objects());
  EXPECT_FALSE(table().selected_row());
}

TEST_F(CoreTableTest, AnAppearanceChangeFillsTheCellsAgainLater) {
  const ObjectId first = add(10);
  show();
  ASSERT_TRUE(wait_until([&] { return cell_of(first) != nullptr; }));
  // Taken once the cell exists, so the first filling is not mistaken for the refill.
  const int fills = cell_of(first)->fills;
  auto settings = Gtk::Settings::get_default();
  settings->property_gtk_application_prefer_dark_theme() = true;
  // The refill is queued, not done inside the setting's change, so the count moves only after the
  // queue is drained.
  EXPECT_EQ(cell_of(first)->fills, fills) << "not at once";
  nova::drain_main_queue();
  EXPECT_GT(cell_of(first)->fills, fills);
  // The theme setting is process-wide and would otherwise stay dark for later tests.
  settings->property_gtk_application_prefer_dark_theme() = false;
}

TEST_F(CoreTableTest, AControllerThatEndedIsNoLongerAnObserverOfItsMonitor) {
  add(10);
  // Held by the test as well, so the monitor lives on after the controller is gone.
  controller->shared_monitor = nova::data::ListMonitor::make(stack, nova::data::FetchRequest(row_entity()));
  controller->start();
  EXPECT_EQ(controller->object_count(), 1u);
  auto monitor = controller->shared_monitor;
  // The monitor must no longer hold the controller as an observer after this, or its next report
  // would go to a destroyed object.
  controller.reset();
  // A commit the monitor reports after the controller ended.
  add(20);
  nova::drain_main_queue();
  // The monitor itself still follows the store: it counts the row from before and the one added
  // after the controller ended.
  EXPECT_EQ(monitor->count(), 2u);
}

// The form in columns runs the same monitor-to-rows code: one row per object in a cell per
// column, each named after the controller and its column and filled with the row's object; a
// batch updates the rows as in the list; clicks and selections report as in the list, and a
// refetch keeps the selected object.
class ColumnTableTest : public CoreTableTest {
 protected:
  void SetUp() override {
    // Installed before the base SetUp, which gives the stack and request to whatever controller is
    // there. Both pointers share one object; columns keeps the derived type, for the selection
    // changes.
    auto with_columns = std::make_shared<WidgetColumnsController>();
    columns = with_columns;
    controller = with_columns;
    CoreTableTest::SetUp();
  }
  // As show() does, but it waits on the column view, which is the one on screen here.
  void show_columns() {
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(400, 500);
    window->set_child(controller->view());
    window->present();
    controller->start();
    ASSERT_TRUE(wait_until([&] { return view().get_mapped() && view().get_height() > 0; }));
    ASSERT_TRUE(wait_frames(view(), 2));
  }
  VLMColumnTableView& view() { return controller->column_view(); }
  std::vector<ObjectId> view_ids() { return ids_of(view()); }
  // The row's cells, title then rank, once both are shown.
  std::pair<TitleCell*, RankCell*> cells_of(ObjectId id) {
    for (guint i = 0; i < view().rows()->get_n_items(); ++i) {
      auto item = view().rows()->get_item(i);
      // A row counts only once it has both cells. Their positions follow table_columns(), title at
      // 0 and rank at 1.
      if (std::any_cast<ObjectId>(item->object) != id || item->column_cells.size() != 2) continue;
      return {dynamic_cast<TitleCell*>(item->column_cells[0]), dynamic_cast<RankCell*>(item->column_cells[1])};
    }
    return {nullptr, nullptr};
  }
  // True only when both casts gave a cell, so the pointers from cells_of() may then be used.
  bool shown(ObjectId id) {
    auto [title, rank] = cells_of(id);
    return title && rank;
  }

  std::shared_ptr<WidgetColumnsController> columns;
};

TEST_F(ColumnTableTest, RowsAreTheMonitorsObjectsWithACellPerColumnAndFollowEachBatch) {
  std::vector<ObjectId> ids;
  for (std::int64_t rank = 10; rank <= 40; rank += 10) ids.push_back(add(rank));
  show_columns();
  EXPECT_TRUE(controller->has_columns());
  EXPECT_EQ(controller->scroll_view().get_child(), static_cast<Gtk::Widget*>(&view()));
  EXPECT_EQ(view_ids(), controller->monitor()->objects());
  ASSERT_TRUE(wait_until([&] { return shown(ids[1]); }));
  auto [title, rank] = cells_of(ids[1]);
  // The name is the plain controller identifier with the column's identifier added, which keeps
  // the cells of the two columns apart for reuse.
  EXPECT_EQ(title->get_name(), "WidgetColumnsController_Title");
  EXPECT_EQ(rank->get_name(), "WidgetColumnsController_Rank");
  EXPECT_EQ(title->label->get_text(), "row 20");
  EXPECT_EQ(rank->label->get_text(), "20");
  EXPECT_EQ(std::any_cast<ObjectId>(rank->object_value), ids[1]);
  // The width of 60 comes from the column's definition. It is waited for because the cell may
  // exist before it is laid out.
  EXPECT_TRUE(wait_until([&] { return rank->get_width() == 60 && rank->get_height() == 40; }));

  ObjectId inserted;
  commit([&](Transaction& t) {
    auto row = t.create(row_entity());
    // Rank 15 falls between 10 and 20, so the new row is expected at row 1.
    row.set_int(rank_key(), 15);
    inserted = row.id();
    t.object(ids[1]).set_string(title_key(), "row 20 changed");
    // Insertion, update and deletion share one commit, so the controller has to apply all three in
    // the same batch.
    t.delete_object(t.object(ids[3]));
  });
  EXPECT_EQ(view_ids(), controller->monitor()->objects());
  EXPECT_EQ(view_ids()[1], inserted);
  // The cells are looked up again at each poll, since a row need not keep the cell it had before
  // the batch.
  ASSERT_TRUE(wait_until([&] { return shown(ids[1]) && cells_of(ids[1]).first->label->get_text() == "row 20 changed"; }));
  EXPECT_TRUE(controller->to_insert.empty());
  EXPECT_TRUE(controller->to_reload.empty());
}

TEST_F(ColumnTableTest, SeededCommitsKeepTheRowsEqualToTheMonitorAsInTheList) {
  // Another seed than the list's test, so the two forms go through different sequences of commits.
  std::mt19937 random(51);
  for (int i = 0; i < 12; ++i) add(static_cast<std::int64_t>(random() % 100));
  show_columns();
  check_seeded_commits(view(), random);
}

TEST_F(ColumnTableTest, AClickInEitherColumnReportsItsRowAndARefetchKeepsTheSelectedObject) {
  for (std::int64_t rank = 10; rank <= 50; rank += 10) add(rank);
  show_columns();
  const ObjectId second = controller->monitor()->object_at(1);
  ASSERT_TRUE(wait_until([&] { return shown(second); }));
  graphene_rect_t bounds;
  // The position is measured and not worked out with row_y(), because the column titles take up
  // space above the first row.
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(cells_of(second).second->gobj()), GTK_WIDGET(view().gobj()), &bounds));
  // The middle of the 60 by 40 rank cell. The click is made in the second column to show that the
  // whole row reacts, not just the title.
  ASSERT_TRUE(click_at(view(), bounds.origin.x + 30, bounds.origin.y + 20));
  ASSERT_TRUE(wait_until([&] { return !columns->clicked.empty(); }));
  EXPECT_EQ(columns->clicked.front(), (std::pair<std::size_t, std::optional<std::size_t>>{1, 1}));
  EXPECT_EQ(std::any_cast<ObjectId>(*controller->selected_object()), second);
  // The click selects once: one change is reported, with the new row already in place.
  EXPECT_EQ(columns->selection_changes, std::vector<std::size_t>{1});
  // The column titles are no row.
  EXPECT_FALSE(view().row_at_point(bounds.origin.x + 30, 5));

  controller->monitor()->set_request(nova::data::FetchRequest(row_entity()).order_by("rank", false));
  nova::drain_main_queue();
  EXPECT_EQ(view_ids(), controller->monitor()->objects());
  // With five rows reversed, row 1 becomes row 3, as in the list.
  EXPECT_EQ(view().selected_row(), 3u);
  controller->monitor()->set_request(nova::data::FetchRequest(row_entity()).where(nova::data::Key("rank") != 20));
  nova::drain_main_queue();
  // The selected object is filtered out, so neither the view nor the controller may still report
  // one.
  EXPECT_FALSE(view().selected_row());
  EXPECT_FALSE(controller->selected_object());
}

}  // namespace
