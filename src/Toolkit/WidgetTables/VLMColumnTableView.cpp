#include "Toolkit/WidgetTables/VLMColumnTableView.h"

#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/columnviewcolumn.h>
#include <gtkmm/listitem.h>
#include <gtkmm/listview.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>

#include <algorithm>

VLMColumnTableView::VLMColumnTableView(std::vector<VLMTableColumn> columns)
    : VLMTableRows(static_cast<Gtk::Widget&>(*this)), columns_(std::move(columns)) {
  set_model(selection());
  set_reorderable(false);
  set_show_row_separators(false);
  set_show_column_separators(false);

  for (std::size_t index = 0; index < columns_.size(); ++index) {
    const VLMTableColumn& column = columns_[index];
    auto factory = Gtk::SignalListItemFactory::create();
    factory->signal_setup().connect([this, index](const Glib::RefPtr<Gtk::ListItem>& list_item) {
      list_item->set_child(make_cell(columns_[index].identifier, columns_[index].width));
    });
    factory->signal_bind().connect([this, index](const Glib::RefPtr<Gtk::ListItem>& list_item) {
      auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
      auto* cell = dynamic_cast<VLMTableCellView*>(list_item->get_child());
      if (!item || !cell) return;
      if (item->column_cells.size() < columns_.size()) item->column_cells.resize(columns_.size(), nullptr);
      item->column_cells[index] = cell;
      fill_cell(*cell, columns_[index].identifier, item, list_item->get_position());
    });
    factory->signal_unbind().connect([index](const Glib::RefPtr<Gtk::ListItem>& list_item) {
      auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
      if (item && index < item->column_cells.size() && item->column_cells[index] == list_item->get_child()) {
        item->column_cells[index] = nullptr;
      }
    });
    auto shown = Gtk::ColumnViewColumn::create(column.title, factory);
    shown->set_resizable(false);
    if (column.width > 0) {
      shown->set_fixed_width(column.width);
    } else {
      shown->set_expand(true);
    }
    append_column(shown);
  }
}

VLMColumnTableView::~VLMColumnTableView() = default;

const VLMTableColumn* VLMColumnTableView::column_named(const std::string& identifier) const {
  auto found = std::find_if(columns_.begin(), columns_.end(),
                            [&](const VLMTableColumn& column) { return column.identifier == identifier; });
  return found == columns_.end() ? nullptr : &*found;
}

void VLMColumnTableView::fill_item(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) {
  for (std::size_t index = 0; index < item->column_cells.size() && index < columns_.size(); ++index) {
    if (VLMTableCellView* cell = item->column_cells[index]) fill_cell(*cell, columns_[index].identifier, item, row);
  }
}

// The cell of a column under the picked widget: the outermost cell below the table (a cell may
// hold cells of its own).
VLMTableCellView* VLMColumnTableView::cell_at(Gtk::Widget* widget) {
  VLMTableCellView* outermost = nullptr;
  for (; widget && widget != this; widget = widget->get_parent()) {
    if (auto* cell = dynamic_cast<VLMTableCellView*>(widget)) outermost = cell;
  }
  return widget ? outermost : nullptr;
}

bool VLMColumnTableView::item_shows(const VLMTableRowItem& item, const VLMTableCellView& cell) const {
  return std::find(item.column_cells.begin(), item.column_cells.end(), &cell) != item.column_cells.end();
}

// The rows are a list view inside the column view; it scrolls them.
void VLMColumnTableView::scroll_to_row(std::size_t row) {
  for (Gtk::Widget* child = get_first_child(); child; child = child->get_next_sibling()) {
    if (GTK_IS_LIST_VIEW(child->gobj())) {
      child->activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(static_cast<guint32>(row)));
      return;
    }
  }
}

void VLMColumnTableView::report_selection_change() {
  if (auto delegate = table_view_delegatex.lock()) delegate->column_table_selection_did_change(*this);
}
