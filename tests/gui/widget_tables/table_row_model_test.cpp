// The rows of a table of plain widgets are made only when asked for: a long list reads the
// objects of the rows it shows, not of every row; the selected row keeps its number and its item
// across reloads (its object read again); a batch of removals and insertions, applied while the
// data source is ahead of the table, leaves every row with the source's object, also a row first
// asked for in the middle of the batch. Both forms of data source, the one that gives its rows one
// at a time and the one that gives them all at once, keep the same rows.
#include "Toolkit/WidgetTables/VLMTableCellView.h"
#include "Toolkit/WidgetTables/VLMTableView.h"
#include "guisupport/GuiTest.h"

#include <gtest/gtest.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>

using namespace nova::test;

namespace {

// Rows of texts; counts the rows it was asked for one at a time.
class TextRows : public VLMTableDataProtocol {
 public:
  explicit TextRows(bool one_at_a_time) : one_at_a_time(one_at_a_time) {}
  bool one_at_a_time;
  std::vector<std::string> texts;
  std::vector<std::size_t> read;

  void fill(std::size_t count, const std::string& generation) {
    texts.clear();
    for (std::size_t row = 0; row < count; ++row) texts.push_back(generation + " " + std::to_string(row));
  }
  std::optional<std::size_t> table_row_count(VLMTableRows&) override {
    return one_at_a_time ? std::optional<std::size_t>(texts.size()) : std::nullopt;
  }
  std::any table_object_at(VLMTableRows&, std::size_t row) override {
    read.push_back(row);
    return row < texts.size() ? std::any(texts[row]) : std::any();
  }
  std::vector<std::any> table_objects(VLMTableRows&) override {
    return std::vector<std::any>(texts.begin(), texts.end());
  }
  VLMTableCellView* table_make_cell(VLMTableRows&, const std::string&) override {
    return Gtk::make_managed<VLMTableCellView>();
  }
  void table_fill_cell(VLMTableRows&, const std::string&, VLMTableCellView& cell, const std::any& object,
                       std::size_t) override {
    cell.set_object(object);
  }
};

std::string text_of(const std::any& object) {
  const auto* text = std::any_cast<std::string>(&object);
  return text ? *text : "(none)";
}

std::vector<std::string> row_texts(VLMTableRows& table) {
  std::vector<std::string> texts;
  for (guint row = 0; row < table.rows()->get_n_items(); ++row) texts.push_back(text_of(table.rows()->get_item(row)->object));
  return texts;
}

class TableRowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(gtk_ready()) << "no display";
    table_ = std::make_unique<VLMTableView>();
    scroll = std::make_unique<Gtk::ScrolledWindow>();
  }
  void TearDown() override {
    if (window) {
      window->unset_child();
      window->destroy();
    }
    if (scroll) scroll->unset_child();
  }
  VLMTableView& table() { return *table_; }
  void show() {
    scroll->set_child(table());
    window = std::make_unique<Gtk::Window>();
    window->set_default_size(300, 400);
    window->set_child(*scroll);
    window->present();
    ASSERT_TRUE(wait_until([&] { return table().get_mapped() && table().get_height() > 0; }));
    ASSERT_TRUE(wait_frames(table(), 2));
  }
  // The cell on screen that shows the text, or null.
  VLMTableCellView* cell_showing(const std::string& text) {
    VLMTableCellView* found = nullptr;
    table().rows()->find_made([&](const VLMTableRowItem& item) {
      if (item.cell && text_of(item.cell->object_value) == text && item.cell->get_mapped()) found = item.cell;
      return found != nullptr;
    });
    return found;
  }

  std::unique_ptr<VLMTableView> table_;
  std::unique_ptr<Gtk::ScrolledWindow> scroll;
  std::unique_ptr<Gtk::Window> window;
};

TEST_F(TableRowModelTest, ALongListReadsTheRowsItShowsAndKeepsTheSelectedRowAcrossReloads) {
  constexpr std::size_t count = 5000;
  auto source = std::make_shared<TextRows>(true);
  source->fill(count, "first");
  table().set_data_source(source);
  show();
  ASSERT_EQ(table().number_of_rows(), count);
  ASSERT_TRUE(wait_until([&] { return cell_showing("first 0") != nullptr; }));
  // A few screens' worth at most, not the list.
  EXPECT_LT(source->read.size(), 500u);

  // Far down: the row is made, shown and found under its cell.
  table().select_row(4000);
  ASSERT_TRUE(wait_until([&] { return cell_showing("first 4000") != nullptr; }));
  auto selected = table().rows()->made_item(4000);
  ASSERT_TRUE(selected);
  graphene_rect_t bounds;
  ASSERT_TRUE(gtk_widget_compute_bounds(GTK_WIDGET(cell_showing("first 4000")->gobj()), GTK_WIDGET(table().gobj()),
                                        &bounds));
  EXPECT_EQ(table().row_at_point(bounds.origin.x + 5, bounds.origin.y + 5), 4000u);

  // The same count again, other objects: the row stays selected, its item the same, its cell
  // filled with the new object.
  source->fill(count, "second");
  table().reload_data();
  EXPECT_EQ(table().selected_row(), 4000u);
  EXPECT_EQ(table().rows()->made_item(4000), selected);
  EXPECT_EQ(text_of(selected->object), "second 4000");
  EXPECT_TRUE(wait_until([&] { return cell_showing("second 4000") != nullptr; }));
  EXPECT_LT(source->read.size(), 2000u);
  EXPECT_EQ(text_of(table().rows()->get_item(10)->object), "second 10");

  // Fewer rows than the selected row's number: nothing stays selected.
  source->fill(3000, "third");
  table().reload_data();
  EXPECT_EQ(table().number_of_rows(), 3000u);
  EXPECT_FALSE(table().selected_row());
  EXPECT_EQ(text_of(table().rows()->get_item(2999)->object), "third 2999");
  EXPECT_FALSE(table().rows()->get_item(3000));
}

TEST_F(TableRowModelTest, ABatchAppliedBehindTheSourceLeavesEveryRowWithTheSourcesObject) {
  for (bool one_at_a_time : {true, false}) {
    SCOPED_TRACE(one_at_a_time ? "rows one at a time" : "rows all at once");
    auto source = std::make_shared<TextRows>(one_at_a_time);
    source->fill(50, "row");
    table().set_data_source(source);
    // Some rows made before the batch (as the list on screen would).
    for (guint row : {0u, 3u, 11u, 40u}) ASSERT_TRUE(table().rows()->get_item(row));

    // The source has removed rows 10 and 3, then inserted two rows, before the table hears of it.
    std::vector<std::string>& texts = source->texts;
    texts.erase(texts.begin() + 10);
    texts.erase(texts.begin() + 3);
    texts.insert(texts.begin(), "new at 0");
    texts.insert(texts.begin() + 20, "new at 20");

    table().begin_row_changes();
    table().remove_rows({10, 3});
    // Rows first asked for while the table is still behind.
    ASSERT_TRUE(table().rows()->get_item(30));
    ASSERT_TRUE(table().rows()->get_item(2));
    table().insert_rows({{0, std::any(std::string("new at 0"))}, {20, std::any(std::string("new at 20"))}});
    table().end_row_changes();

    EXPECT_EQ(row_texts(table()), texts);
  }
}

}  // namespace

// The rest of a list arriving behind its first rows: the table grows at its end, the selected
// row and its item stay, and a source read row by row is not asked again for the rows it had.
TEST_F(TableRowModelTest, RowsAppendedAtTheEndKeepTheSelectionAndTheRowsBefore) {
  for (bool one_at_a_time : {true, false}) {
    SCOPED_TRACE(one_at_a_time ? "one at a time" : "all at once");
    auto source = std::make_shared<TextRows>(one_at_a_time);
    source->fill(41, "rows");
    table().set_data_source(source);
    if (!window) show();
    table().reload_data();
    table().select_row(1);
    auto selected = table().rows()->made_item(1);
    ASSERT_TRUE(selected);
    source->fill(5000, "rows");
    source->read.clear();
    table().rows_appended();
    EXPECT_EQ(table().number_of_rows(), 5000u);
    EXPECT_EQ(table().selected_row(), 1u);
    EXPECT_EQ(table().rows()->made_item(1), selected);
    EXPECT_EQ(text_of(table().rows()->get_item(4999)->object), "rows 4999");
    if (one_at_a_time) {
      EXPECT_TRUE(std::none_of(source->read.begin(), source->read.end(), [](std::size_t row) { return row < 41; }));
    }
  }
}
