// A table of plain widgets in columns (a Gtk::ColumnView) over a list model of rows
// (VLMTableRowItem), with one selected row at most: each row shows one cell per column, made and
// filled by the data source with the column's identifier. The columns keep their place and
// width (the user can neither move nor resize them); a column without a width takes what the
// others leave. What it shares with the single-column list (rows, selection, clicks, menus) is
// VLMTableRows. Main thread only.
#pragma once

#include "Toolkit/WidgetTables/VLMTableRows.h"

#include <gtkmm/columnview.h>

#include <string>
#include <vector>

struct VLMTableColumn {
  std::string identifier;
  // The header (the empty title shows none).
  std::string title;
  // In points; 0: the remaining width.
  int width = 0;
};

class VLMColumnTableView : public Gtk::ColumnView, public VLMTableRows {
 public:
  explicit VLMColumnTableView(std::vector<VLMTableColumn> columns);
  ~VLMColumnTableView() override;

  const std::vector<VLMTableColumn>& table_columns() const { return columns_; }
  // The column of the identifier, or null.
  const VLMTableColumn* column_named(const std::string& identifier) const;

 protected:
  void fill_item(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) override;
  VLMTableCellView* cell_at(Gtk::Widget* picked) override;
  bool item_shows(const VLMTableRowItem& item, const VLMTableCellView& cell) const override;
  void scroll_to_row(std::size_t row) override;
  void report_selection_change() override;

 private:
  std::vector<VLMTableColumn> columns_;
};
