// What the two forms of the tables of plain widgets share, the single-column list (VLMTableView)
// and the table of columns (VLMColumnTableView): the list model of rows (VLMTableRowItem, made
// only for the rows that are asked for: VLMTableRowModel) with one selected row at most, the
// rows' reloads, insertions and removals, the row height and the look, and the clicks. Its data
// source gives the rows' objects (all at once, or the row count and then each row's object when
// its row is first asked for) and makes and fills the cells;
// its delegate hears of single clicks on a row (after the row is selected), of secondary clicks
// and of selection changes, and gives the context menu of a row, shown as a popover at the
// click. Clicks below the last row, and the second click of a double click, report nothing.
// Main thread only.
#pragma once

#include "Toolkit/WidgetTables/VLMTableRowItem.h"
#include "Toolkit/WidgetTables/VLMTableRowModel.h"
#include "Toolkit/WidgetTables/VLMTableViewProtocol.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class PopoverMenu;
class SingleSelection;
class Widget;
}  // namespace Gtk

class VLMTableRows {
 public:
  virtual ~VLMTableRows();
  VLMTableRows(const VLMTableRows&) = delete;
  VLMTableRows& operator=(const VLMTableRows&) = delete;

  std::weak_ptr<VLMTableViewProtocol> table_view_delegatex;
  // Setting the data source reloads the rows.
  void set_data_source(std::weak_ptr<VLMTableDataProtocol> source);

  // The height of every row (40 unless set).
  int row_height() const { return row_height_; }
  void set_row_height(int height);
  // White rows with alternating shading (the light appearance, the default) or the theme's.
  void set_light_look(bool light);
  // The name every cell gets (a table of columns adds the column's identifier).
  void set_cell_identifier(std::string identifier) { cell_identifier_ = std::move(identifier); }

  const Glib::RefPtr<VLMTableRowModel>& rows() const { return rows_; }
  std::size_t number_of_rows() const;
  std::optional<std::size_t> selected_row() const;
  // Makes the row the only selected one and scrolls it into view; nothing outside the rows.
  void select_row(std::size_t row);
  void deselect_all();

  // The rows become the data source's objects; the selected row stays selected by its number
  // while it exists, and the cells on screen are filled again.
  void reload_data();
  // The data source's rows grew at their end, those before staying as they were.
  void rows_appended();
  // Around a batch of removals and insertions (and reload_items) that brings the rows to the
  // data source's rows, which have changed already: the rows the list asks for meanwhile read
  // their objects, and fill their cells, once the batch is done.
  void begin_row_changes();
  void end_row_changes();
  // Removes the rows, given from the highest down.
  void remove_rows(const std::vector<std::size_t>& rows_from_highest);
  // Inserts rows of the objects at the given rows, from the lowest up.
  void insert_rows(const std::vector<std::pair<std::size_t, std::any>>& rows_from_lowest);
  // Fills again the cells that show the given rows.
  void reload_items(const std::vector<Glib::RefPtr<VLMTableRowItem>>& items);

  // The row under a point of the table, or none (below the last row, say).
  std::optional<std::size_t> row_at_point(double x, double y);
  // The click as the table reports it (the click gesture's part, open for tests that make none).
  void report_click(const VLMTableEvent& event);

  // The table as a widget.
  Gtk::Widget& table_widget() { return widget_; }

 protected:
  // `widget` is the table itself.
  explicit VLMTableRows(Gtk::Widget& widget);

  const Glib::RefPtr<Gtk::SingleSelection>& selection() const { return selection_; }
  const std::weak_ptr<VLMTableDataProtocol>& data_source() const { return data_source_; }
  const std::string& cell_identifier() const { return cell_identifier_; }

  // A new cell of the column (empty in the single-column list) from the data source, or a
  // plain one, named and sized for its row.
  VLMTableCellView& make_cell(const std::string& column, int width);
  // Shows the row's object in the cell through the data source (without one: set_object).
  void fill_cell(VLMTableCellView& cell, const std::string& column, const Glib::RefPtr<VLMTableRowItem>& item,
                 std::size_t row);

  // Fills every cell that shows the row now.
  virtual void fill_item(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) = 0;
  // The cell of a row that the picked widget lies in, or null.
  virtual VLMTableCellView* cell_at(Gtk::Widget* picked) = 0;
  // Whether the cell shows the item now.
  virtual bool item_shows(const VLMTableRowItem& item, const VLMTableCellView& cell) const = 0;
  // Brings the row into view.
  virtual void scroll_to_row(std::size_t row) = 0;
  // Tells the delegate that the selected row changed.
  virtual void report_selection_change() = 0;

 private:
  void show_menu(const Glib::RefPtr<Gio::MenuModel>& menu, const VLMTableEvent& event);
  // The last press: its button, time, place and its number in a run of clicks.
  struct Press {
    unsigned button = 0;
    std::uint32_t time = 0;
    double x = 0;
    double y = 0;
    int count = 0;
  };
  void count_press(unsigned button, std::uint32_t time, double x, double y);

  Gtk::Widget& widget_;
  Glib::RefPtr<VLMTableRowModel> rows_;
  Glib::RefPtr<Gtk::SingleSelection> selection_;
  std::weak_ptr<VLMTableDataProtocol> data_source_;
  std::string cell_identifier_;
  int row_height_ = 40;
  Press press_;
  std::unique_ptr<Gtk::PopoverMenu> menu_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
