/*
 * Shows one cell per row in a GTK list view, with the cells made and filled through VLMTableRows.
 * The factory makes a cell at setup and refills it at each bind. While bound, the row's item
 * points at its cell, which lets fill_item refresh a visible row directly.
 */
#include "Toolkit/WidgetTables/VLMTableView.h"

#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/listitem.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>

// Gtk::ListView is the first base, so it is already constructed when VLMTableRows receives it as a
// widget.
VLMTableView::VLMTableView() : VLMTableRows(static_cast<Gtk::Widget&>(*this)) {
  set_model(selection());

  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect(
      [this](const Glib::RefPtr<Gtk::ListItem>& list_item) { list_item->set_child(make_cell("", 0)); });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
    auto* cell = dynamic_cast<VLMTableCellView*>(list_item->get_child());
    if (!item || !cell) return;
    item->cell = cell;
    fill_cell(*cell, "", item, list_item->get_position());
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
    // The item may have been bound to another cell meanwhile; the comparison keeps that newer
    // link.
    if (item && item->cell == list_item->get_child()) item->cell = nullptr;
  });
  set_factory(factory);
}

VLMTableView::~VLMTableView() = default;

void VLMTableView::fill_item(const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) {
  // An item without a cell is not bound; its next bind fills it.
  if (item->cell) fill_cell(*item->cell, "", item, row);
}

// The cell the row widget under a picked widget shows.
VLMTableCellView* VLMTableView::cell_at(Gtk::Widget* widget) {
  for (; widget && widget != this; widget = widget->get_parent()) {
    if (auto* cell = dynamic_cast<VLMTableCellView*>(widget)) return cell;
    // A pick on the row widget's own area, outside the cell, reaches the list's direct child,
    // whose first child is the cell.
    if (widget->get_parent() == this) return dynamic_cast<VLMTableCellView*>(widget->get_first_child());
  }
  return nullptr;
}

void VLMTableView::scroll_to_row(std::size_t row) {
  activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(static_cast<guint32>(row)));
}

void VLMTableView::report_selection_change() {
  if (auto delegate = table_view_delegatex.lock()) delegate->table_selection_did_change(*this);
}
