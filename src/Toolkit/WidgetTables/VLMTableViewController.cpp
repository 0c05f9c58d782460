/*
 * Joins a controller's list of objects to a scrolled table, in one of two forms chosen by whether
 * table_columns gives any columns. The scroll view and the tables are built lazily, and code that
 * serves both forms goes through rows_view. Once start has run, the table calls back into
 * table_objects, table_make_cell and table_fill_cell, which lead to the hooks that subclasses
 * override. Rows and objects are matched by position in objects(), which is asked again at each
 * lookup.
 */
#include "Toolkit/WidgetTables/VLMTableViewController.h"

#include "Platform/Data/Object.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/scrolledwindow.h>

VLMTableViewController::VLMTableViewController() = default;

// The widgets are taken apart from the outside in: the scroll view leaves the controller's view,
// then lets go of the table. The table members are destroyed before scroll_view_, being declared
// after it, so the table must no longer be its child by then.
VLMTableViewController::~VLMTableViewController() {
  if (scroll_view_) {
    if (auto* parent = dynamic_cast<VLMControllerView*>(scroll_view_->get_parent())) parent->remove_subview(*scroll_view_);
    scroll_view_->unset_child();
  }
}

Gtk::ScrolledWindow& VLMTableViewController::scroll_view() {
  if (!scroll_view_) scroll_view_ = make_scroll_view();
  return *scroll_view_;
}

VLMTableView& VLMTableViewController::table_view() {
  if (!table_view_) table_view_ = make_table_view();
  return *table_view_;
}

VLMColumnTableView& VLMTableViewController::column_view() {
  if (!column_view_) column_view_ = make_column_view();
  return *column_view_;
}

bool VLMTableViewController::has_columns() {
  // The first answer is kept for the controller's life and fixes the form of the table, so a
  // subclass must have its columns settled before anything calls rows_view or scroll_view.
  if (!has_columns_) has_columns_ = !table_columns().empty();
  return *has_columns_;
}

VLMTableRows& VLMTableViewController::rows_view() {
  if (has_columns()) return column_view();
  return table_view();
}

std::unique_ptr<Gtk::ScrolledWindow> VLMTableViewController::make_scroll_view() {
  auto scroll = std::make_unique<Gtk::ScrolledWindow>();
  // No horizontal scrolling: the table gets the width of the scroll view, and only the height can
  // overflow.
  scroll->set_policy(Gtk::PolicyType::NEVER, Gtk::PolicyType::AUTOMATIC);
  scroll->set_has_frame(true);
  scroll->set_overlay_scrolling(true);
  scroll->set_focusable(false);
  // rows_view builds the table here if nothing has asked for it yet.
  scroll->set_child(rows_view().table_widget());
  return scroll;
}

std::unique_ptr<VLMTableView> VLMTableViewController::make_table_view() {
  auto table = std::make_unique<VLMTableView>();
  // A starting height; place_inset_scroll_view replaces it with the caller's.
  table->set_row_height(40);
  table->set_cell_identifier(cell_identifier());
  table->set_focus_on_click(false);
  return table;
}

std::unique_ptr<VLMColumnTableView> VLMTableViewController::make_column_view() {
  auto table = std::make_unique<VLMColumnTableView>(table_columns());
  table->set_row_height(40);
  table->set_cell_identifier(cell_identifier());
  table->set_focus_on_click(false);
  return table;
}

std::optional<std::any> VLMTableViewController::object_at(std::size_t row) {
  // objects() returns a list by value, so the element can be moved out of this copy. With three
  // objects, row 2 gives the last one and row 3 gives none.
  std::vector<std::any> all = objects();
  if (row >= all.size()) return std::nullopt;
  return std::move(all[row]);
}

std::optional<std::size_t> VLMTableViewController::index_of_item(const std::any& object) {
  // The pointer form of any_cast gives null for another type instead of throwing, so an object
  // that is not an ObjectId has no row here, and entries of other types in the list are passed
  // over.
  const auto* id = std::any_cast<nova::data::ObjectId>(&object);
  if (!id) return std::nullopt;
  const std::vector<std::any> all = objects();
  for (std::size_t row = 0; row < all.size(); ++row) {
    const auto* other = std::any_cast<nova::data::ObjectId>(&all[row]);
    if (other && *other == *id) return row;
  }
  return std::nullopt;
}

VLMTableCellView* VLMTableViewController::make_cell_view() { return Gtk::make_managed<VLMTableCellView>(); }

VLMTableCellView* VLMTableViewController::make_column_cell_view(const VLMTableColumn&) { return make_cell_view(); }

std::string VLMTableViewController::cell_identifier() const { return class_name() + "_"; }

void VLMTableViewController::cell_view(VLMTableCellView& cell, const std::any& object, std::size_t /*row*/) {
  // object_value is set first, so that set_object already finds the new object in the cell.
  cell.object_value = object;
  cell.set_object(object);
}

void VLMTableViewController::select_object(const std::optional<std::any>& object) {
  VLMTableRows& table = rows_view();
  if (!object) {
    table.deselect_all();
    return;
  }
  const auto row = index_of_item(*object);
  // The row comes from objects() as it is now, while the table may still hold an earlier, shorter
  // list. If the object is at row 4 but the table has 3 rows, nothing is selected. In that case,
  // as for an object not found, the present selection stays.
  if (row && table.number_of_rows() > 0 && *row < table.number_of_rows()) table.select_row(*row);
}

std::optional<std::any> VLMTableViewController::selected_object() {
  const auto row = rows_view().selected_row();
  // The table gives only the row number; the object is looked up in the current objects(), so the
  // result is none if that list has become too short for the row.
  return row ? object_at(*row) : std::nullopt;
}

Glib::RefPtr<Gio::MenuModel> VLMTableViewController::menu_for_row(std::size_t, const VLMTableEvent&) { return {}; }

void VLMTableViewController::setup_view() {
  // The cast is to a reference, so a root view of another class throws std::bad_cast.
  auto& root = dynamic_cast<VLMControllerView&>(view());
  root.add_subview(scroll_view());
  fill_superview(scroll_view());
}

void VLMTableViewController::place_inset_scroll_view(double top, double left, double right, double bottom,
                                                     int row_height) {
  auto& root = dynamic_cast<VLMControllerView&>(view());
  Gtk::ScrolledWindow& scroll = scroll_view();
  root.add_subview(scroll);
  pin_top(scroll, top);
  pin_left(scroll, left);
  pin_right(scroll, right);
  pin_bottom(scroll, bottom);
  // scroll_view() above has already built the table, so this changes the height on the table that
  // is shown.
  rows_view().set_row_height(row_height);
}

void VLMTableViewController::start() {
  VLMViewController::start();
  start_observing();
  // shared_from_this needs the controller to be owned by a shared_ptr already, so start cannot be
  // called from a constructor.
  auto self = std::dynamic_pointer_cast<VLMTableViewController>(shared_from_this());
  // The delegate is set before the data source, so a selection change reported while the table
  // fills can reach it.
  rows_view().table_view_delegatex = self;
  rows_view().set_data_source(self);
}

void VLMTableViewController::apply_appearance() {
  rows_view().set_light_look(!dark_mode);
  // The queued task holds the controller weakly: if the controller is gone when the task runs, the
  // lock gives null and the reload is dropped.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    if (auto self = std::static_pointer_cast<VLMTableViewController>(weak.lock())) self->rows_view().reload_data();
  });
}

std::vector<std::any> VLMTableViewController::table_objects(VLMTableRows&) { return objects(); }

VLMTableCellView* VLMTableViewController::table_make_cell(VLMTableRows&, const std::string& column) {
  if (!has_columns()) return make_cell_view();
  // A name the table does not know gets the plain cell, so each request is answered with a cell.
  const VLMTableColumn* named = column_view().column_named(column);
  return named ? make_column_cell_view(*named) : make_cell_view();
}

void VLMTableViewController::table_fill_cell(VLMTableRows&, const std::string&, VLMTableCellView& cell,
                                             const std::any& object, std::size_t row) {
  cell_view(cell, object, row);
}
