// What a table of plain widgets (a VLMTableView or a VLMColumnTableView) asks of the controllers
// that show it: its delegate hears of clicks on rows and of selection changes and supplies
// context menus; its data source supplies the objects of the rows and the cells that show them.
#pragma once

#include "Toolkit/WidgetTables/VLMTableEvent.h"

#include <giomm/menumodel.h>
#include <glibmm/refptr.h>

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

class VLMColumnTableView;
class VLMTableCellView;
class VLMTableRows;
class VLMTableView;

class VLMTableViewProtocol {
 public:
  virtual ~VLMTableViewProtocol() = default;
  // A single primary click on the row, after the table has selected it.
  virtual void did_click_row(std::size_t /*row*/, const VLMTableEvent& /*event*/) {}
  // A single secondary click on the row.
  virtual void did_right_click_row(std::size_t /*row*/, const VLMTableEvent& /*event*/) {}
  // The context menu of the row, or none.
  virtual Glib::RefPtr<Gio::MenuModel> menu_for_row(std::size_t /*row*/, const VLMTableEvent& /*event*/) { return {}; }
  // The selected row changed (by the user or by the program).
  virtual void table_selection_did_change(VLMTableView& /*table*/) {}
  // The same, of a table of columns.
  virtual void column_table_selection_did_change(VLMColumnTableView& /*table*/) {}
};

class VLMTableDataProtocol {
 public:
  virtual ~VLMTableDataProtocol() = default;
  // The objects of the rows, in row order.
  virtual std::vector<std::any> table_objects(VLMTableRows& table) = 0;
  // A data source that can read its rows one at a time gives their count here, and the table
  // then asks for the object of a row (table_object_at) only once the row is asked for, by the
  // list to show it, by the selection or by a caller; none (the default): the table takes
  // table_objects whole.
  virtual std::optional<std::size_t> table_row_count(VLMTableRows& /*table*/) { return std::nullopt; }
  // The object of the row, below table_row_count; an empty one outside the rows.
  virtual std::any table_object_at(VLMTableRows& /*table*/, std::size_t /*row*/) { return {}; }
  // A new cell of the column (the identifier; empty in a single-column list); the table owns it
  // and shows one row after another in it.
  virtual VLMTableCellView* table_make_cell(VLMTableRows& table, const std::string& column) = 0;
  // Shows the object of a row (the row's number now) in the cell of the column.
  virtual void table_fill_cell(VLMTableRows& table, const std::string& column, VLMTableCellView& cell,
                               const std::any& object, std::size_t row) = 0;
};
