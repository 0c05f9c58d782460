// The base of the cells of the tables of plain widgets: a view that places its subviews with
// constraints (VLMViewConstraints.h) and shows one row's object at a time. A cell is made once
// and then shows one row after another; set_object is called each time it shows a row.
#pragma once

#include <gtkmm/widget.h>

#include <any>

class VLMTableCellView : public Gtk::Widget {
 public:
  VLMTableCellView();
  ~VLMTableCellView() override;

  // The object of the row the cell shows (for store lists, the object's id).
  std::any object_value;

  // Shows the object; the base keeps it as object_value. Subclasses fill their controls (and
  // call the base). A cell of a store list gets the object's handle, valid during the call only.
  virtual void set_object(const std::any& object);

  void add_subview(Gtk::Widget& subview);
};
