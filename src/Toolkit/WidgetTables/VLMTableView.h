// A single-column list of plain widgets over a list model of rows (VLMTableRowItem), with one
// selected row at most: one cell per row, made and filled by the data source. What it shares
// with the table of columns (rows, selection, clicks, menus) is VLMTableRows. Main thread only.
#pragma once

#include "Toolkit/WidgetTables/VLMTableRows.h"

#include <gtkmm/listview.h>

class VLMTableView : public Gtk::ListView, public VLMTableRows {
 public:
  VLMTableView();
  ~VLMTableView() override;

 protected:
  void fill_item(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) override;
  VLMTableCellView* cell_at(Gtk::Widget* picked) override;
  bool item_shows(const VLMTableRowItem& item, const VLMTableCellView& cell) const override { return item.cell == &cell; }
  void scroll_to_row(std::size_t row) override;
  void report_selection_change() override;
};
