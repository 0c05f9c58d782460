// One row of a table of plain widgets in its list model: the row's object and, while a cell
// shows the row, that cell.
#pragma once

#include <glibmm/object.h>
#include <glibmm/refptr.h>

#include <any>

class VLMTableCellView;

class VLMTableRowItem : public Glib::Object {
 public:
  static Glib::RefPtr<VLMTableRowItem> create(std::any object);

  std::any object;
  // The cell bound to the row, or null while none shows it.
  VLMTableCellView* cell = nullptr;

 protected:
  explicit VLMTableRowItem(std::any object);
};
