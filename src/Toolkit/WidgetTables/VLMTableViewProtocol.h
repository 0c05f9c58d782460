// What a VLMTableView asks of the controllers that show it: its delegate hears of clicks on rows
// and of selection changes and supplies context menus; its data source supplies the objects of
// the rows and the cells that show them.
#pragma once

#include "Toolkit/WidgetTables/VLMTableEvent.h"

#include <giomm/menumodel.h>
#include <glibmm/refptr.h>

#include <any>
#include <cstddef>
#include <vector>

class VLMTableView;
class VLMTableCellView;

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
};

class VLMTableDataProtocol {
 public:
  virtual ~VLMTableDataProtocol() = default;
  // The objects of the rows, in row order.
  virtual std::vector<std::any> table_objects(VLMTableView& table) = 0;
  // A new cell; the table owns it and shows one row after another in it.
  virtual VLMTableCellView* table_make_cell(VLMTableView& table) = 0;
  // Shows the object of a row (the row's number now) in the cell.
  virtual void table_fill_cell(VLMTableView& table, VLMTableCellView& cell, const std::any& object,
                               std::size_t row) = 0;
};
