// The base of the lists drawn with plain widgets: a controller whose view holds a scrolled table
// that shows one object per row in reusable cells (VLMTableCellView): a single-column list
// (VLMTableView), or, for a controller that names its columns, a table of columns
// (VLMColumnTableView) with a cell per column. Subclasses give the objects, the cells and the
// hooks; the controller is the table's data source and delegate once started. Main thread only.
#pragma once

#include "Toolkit/Controllers/VLMViewController.h"
#include "Toolkit/WidgetTables/VLMColumnTableView.h"
#include "Toolkit/WidgetTables/VLMTableViewProtocol.h"

#include <any>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Gtk {
class ScrolledWindow;
}

class VLMTableViewController : public VLMViewController,
                               public VLMTableViewProtocol,
                               public VLMTableDataProtocol {
 public:
  VLMTableViewController();
  ~VLMTableViewController() override;

  // The scrolled window holding the table, and the table, each made on first use: the
  // single-column list (table_view), or the table of columns (column_view) of a controller
  // with columns. Only the one of the controller's form is shown and fed.
  Gtk::ScrolledWindow& scroll_view();
  VLMTableView& table_view();
  VLMColumnTableView& column_view();
  // The table the controller shows, in either form.
  VLMTableRows& rows_view();

  // The columns of the table, in order; none (the base): the single-column list. Asked once.
  virtual std::vector<VLMTableColumn> table_columns() { return {}; }
  bool has_columns();

  // Observation of the data begins (the base: nothing).
  virtual void start_observing() {}
  // The rows' objects: row i shows object i (the base: none).
  virtual std::vector<std::any> objects() { return {}; }
  virtual std::size_t object_count() { return objects().size(); }
  // The object of the row, or none outside the list.
  virtual std::optional<std::any> object_at(std::size_t row);
  // The row of the first object that is the same object, or none. The base knows objects that
  // are store ids (nova::data::ObjectId); lists of other objects override it.
  virtual std::optional<std::size_t> index_of_item(const std::any& object);

  // A new cell (the base: a plain VLMTableCellView).
  virtual VLMTableCellView* make_cell_view();
  // A new cell of a column of the table of columns (the base: make_cell_view).
  virtual VLMTableCellView* make_column_cell_view(const VLMTableColumn& column);
  // The name of the cells: the controller's class, "_", and the column's identifier, which the
  // one column of the single-column list does not have.
  std::string cell_identifier() const;
  // Fills the cell with the object of a row within the list: its object_value, then set_object.
  virtual void cell_view(VLMTableCellView& cell, const std::any& object, std::size_t row);

  // Selects the row of the object and scrolls it into view; nothing for an object not listed;
  // none deselects every row.
  virtual void select_object(const std::optional<std::any>& object);
  // The object of the selected row, or none.
  virtual std::optional<std::any> selected_object();
  // A single primary click on a row, after the row was selected (the base: nothing).
  virtual void double_clicked(std::size_t /*row*/, const VLMTableEvent& /*event*/) {}
  // The row's context menu (the base: none).
  Glib::RefPtr<Gio::MenuModel> menu_for_row(std::size_t row, const VLMTableEvent& event) override;

  // Places the scroll view over the whole view.
  void setup_view() override;
  // Places the scroll view in the view inset from its edges by the given distances, the table's
  // rows `row_height` high (the lists of the secondary windows).
  void place_inset_scroll_view(double top, double left, double right, double bottom, int row_height);
  // The children, then start_observing, then the controller becomes the table's delegate and
  // data source (which fills the table).
  void start() override;
  // The table's look for the appearance, then a reload of the table on a later turn of the main
  // queue.
  void apply_appearance() override;

  // The table's reports.
  void did_click_row(std::size_t row, const VLMTableEvent& event) override { double_clicked(row, event); }
  std::vector<std::any> table_objects(VLMTableRows& table) override;
  VLMTableCellView* table_make_cell(VLMTableRows& table, const std::string& column) override;
  void table_fill_cell(VLMTableRows& table, const std::string& column, VLMTableCellView& cell, const std::any& object,
                       std::size_t row) override;

 protected:
  virtual std::unique_ptr<Gtk::ScrolledWindow> make_scroll_view();
  virtual std::unique_ptr<VLMTableView> make_table_view();
  virtual std::unique_ptr<VLMColumnTableView> make_column_view();

 private:
  std::unique_ptr<Gtk::ScrolledWindow> scroll_view_;
  std::unique_ptr<VLMTableView> table_view_;
  std::unique_ptr<VLMColumnTableView> column_view_;
  std::optional<bool> has_columns_;
};
