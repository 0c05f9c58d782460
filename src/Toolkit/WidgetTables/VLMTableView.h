// A single-column list of plain widgets over a list model of rows (VLMTableRowItem), with one
// selected row at most. Its data source gives the rows' objects and fills the cells; its
// delegate hears of single clicks on a row (after the row is selected), of secondary clicks and
// of selection changes, and gives the context menu of a row, shown as a popover at the click.
// Clicks below the last row, and the second click of a double click, report nothing. Main thread
// only.
#pragma once

#include "Toolkit/WidgetTables/VLMTableRowItem.h"
#include "Toolkit/WidgetTables/VLMTableViewProtocol.h"

#include <giomm/liststore.h>
#include <gtkmm/listview.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Gtk {
class PopoverMenu;
class SingleSelection;
}  // namespace Gtk

class VLMTableView : public Gtk::ListView {
 public:
  VLMTableView();
  ~VLMTableView() override;

  std::weak_ptr<VLMTableViewProtocol> table_view_delegatex;
  // Setting the data source reloads the rows.
  void set_data_source(std::weak_ptr<VLMTableDataProtocol> source);

  // The height of every row (40 unless set).
  int row_height() const { return row_height_; }
  void set_row_height(int height);
  // White rows with alternating shading (the light appearance, the default) or the theme's.
  void set_light_look(bool light);
  // The name every cell gets.
  void set_cell_identifier(std::string identifier) { cell_identifier_ = std::move(identifier); }

  const Glib::RefPtr<Gio::ListStore<VLMTableRowItem>>& rows() const { return rows_; }
  std::size_t number_of_rows() const;
  std::optional<std::size_t> selected_row() const;
  // Makes the row the only selected one and scrolls it into view; nothing outside the rows.
  void select_row(std::size_t row);
  void deselect_all();

  // The rows become the data source's objects; the selected row stays selected by its number
  // while it exists, and the cells on screen are filled again.
  void reload_data();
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

 private:
  void fill(VLMTableCellView& cell, const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row);
  void show_menu(const Glib::RefPtr<Gio::MenuModel>& menu, const VLMTableEvent& event);

  Glib::RefPtr<Gio::ListStore<VLMTableRowItem>> rows_;
  Glib::RefPtr<Gtk::SingleSelection> selection_;
  std::weak_ptr<VLMTableDataProtocol> data_source_;
  std::string cell_identifier_;
  int row_height_ = 40;
  // The last press: its button, time, place and its number in a run of clicks.
  struct Press {
    unsigned button = 0;
    std::uint32_t time = 0;
    double x = 0;
    double y = 0;
    int count = 0;
  };
  void count_press(unsigned button, std::uint32_t time, double x, double y);
  Press press_;
  std::unique_ptr<Gtk::PopoverMenu> menu_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
