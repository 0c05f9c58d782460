// One row of a table of plain widgets in its list model: the row's object and, while cells show
// the row, those cells (the single-column list's cell, or a table of columns' cell per column).
#pragma once

#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include <any>
#include <vector>

class VLMTableCellView;

class VLMTableRowItem : public Glib::Object {
 public:
  static Glib::RefPtr<VLMTableRowItem> create(std::any object);

  std::any object;
  // The cell bound to the row, or null while none shows it.
  VLMTableCellView* cell = nullptr;
  // In a table of columns: the cell of each column in column order, null while none shows it.
  std::vector<VLMTableCellView*> column_cells;

 protected:
  explicit VLMTableRowItem(std::any object);
};
