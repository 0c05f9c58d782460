#include "Toolkit/WidgetTables/VLMTableRows.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UI/DisplayCss.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/gestureclick.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>
#include <gtkmm/singleselection.h>

#include <cmath>

namespace {

// In the light appearance: white rows with alternating shading (the theme's colours for the
// selected row and in the dark appearance). The cells fill their rows and columns; the column
// titles are small, so that a title fits a narrow column.
void install_table_style() {
  nova::ui::install_display_css(
      "listview.vlm-table > row { padding: 0; }"
      "listview.vlm-table.vlm-light { background-color: #ffffff; }"
      "listview.vlm-table.vlm-light > row:nth-child(even):not(:selected) { background-color: #f4f5f5; }"
      "columnview.vlm-table > listview > row { padding: 0; }"
      "columnview.vlm-table > listview > row > cell { padding: 0; }"
      "columnview.vlm-table > header > button { padding: 2px 3px; font-size: smaller; }"
      "columnview.vlm-table.vlm-light > listview { background-color: #ffffff; }"
      "columnview.vlm-table.vlm-light > listview > row:nth-child(even):not(:selected) { background-color: #f4f5f5; }");
}

}  // namespace

VLMTableRows::VLMTableRows(Gtk::Widget& widget)
    : widget_(widget),
      rows_(VLMTableRowModel::create()),
      selection_(Gtk::SingleSelection::create(rows_)) {
  install_table_style();
  widget_.add_css_class("vlm-table");
  set_light_look(true);
  selection_->set_autoselect(false);
  selection_->set_can_unselect(true);

  // The selected row, also when it goes with its row.
  selection_->property_selected().signal_changed().connect([this] { report_selection_change(); });

  // Seen before the rows' own handling; reported once the release has been handled (and the row
  // selected). The clicks of a run are counted here, by the events' times and places, as the
  // gesture's own count starts again whenever GTK resets the list's controllers.
  auto clicks = Gtk::GestureClick::create();
  clicks->set_button(0);
  clicks->set_propagation_phase(Gtk::PropagationPhase::CAPTURE);
  clicks->signal_pressed().connect([this, gesture = clicks.get()](int, double x, double y) {
    count_press(gesture->get_current_button(), gesture->get_current_event_time(), x, y);
  });
  clicks->signal_released().connect([this, gesture = clicks.get()](int, double x, double y) {
    VLMTableEvent event{gesture->get_current_button(), press_.count, x, y};
    std::weak_ptr<bool> alive = alive_;
    nova::DispatchQueue::main()->async([this, alive, event] {
      if (alive.lock()) report_click(event);
    });
  });
  widget_.add_controller(clicks);
}

VLMTableRows::~VLMTableRows() {
  alive_.reset();
  // The list may outlive the table by a moment; it reads no row through the table then.
  rows_->forget_reader();
  if (menu_) menu_->unparent();
}

void VLMTableRows::count_press(unsigned button, std::uint32_t time, double x, double y) {
  auto settings = Gtk::Settings::get_default();
  const int interval = settings ? settings->property_gtk_double_click_time() : 400;
  const int distance = settings ? settings->property_gtk_double_click_distance() : 5;
  const bool again = press_.count > 0 && button == press_.button && time - press_.time <= static_cast<std::uint32_t>(interval) &&
                     std::abs(x - press_.x) <= distance && std::abs(y - press_.y) <= distance;
  press_ = {button, time, x, y, again ? press_.count + 1 : 1};
}

void VLMTableRows::set_data_source(std::weak_ptr<VLMTableDataProtocol> source) {
  data_source_ = std::move(source);
  reload_data();
}

void VLMTableRows::set_row_height(int height) { row_height_ = height; }

void VLMTableRows::set_light_look(bool light) {
  if (light) {
    widget_.add_css_class("vlm-light");
  } else {
    widget_.remove_css_class("vlm-light");
  }
}

std::size_t VLMTableRows::number_of_rows() const { return rows_->size(); }

std::optional<std::size_t> VLMTableRows::selected_row() const {
  const guint selected = selection_->get_selected();
  if (selected == GTK_INVALID_LIST_POSITION || selected >= rows_->size()) return std::nullopt;
  return selected;
}

void VLMTableRows::select_row(std::size_t row) {
  if (row >= number_of_rows()) return;
  selection_->set_selected(static_cast<guint>(row));
  scroll_to_row(row);
}

void VLMTableRows::deselect_all() { selection_->set_selected(GTK_INVALID_LIST_POSITION); }

void VLMTableRows::reload_data() {
  auto source = data_source_.lock();
  const auto kept = [this](const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) { fill_item(item, row); };
  if (const std::optional<std::size_t> count = source ? source->table_row_count(*this) : std::nullopt) {
    std::weak_ptr<VLMTableDataProtocol> weak = source;
    rows_->reload(
        *count,
        [this, weak](std::size_t row) {
          auto reading = weak.lock();
          return reading ? reading->table_object_at(*this, row) : std::any();
        },
        kept);
    return;
  }
  rows_->reload(source ? source->table_objects(*this) : std::vector<std::any>{}, kept);
}

void VLMTableRows::rows_appended() {
  auto source = data_source_.lock();
  const std::optional<std::size_t> count = source ? source->table_row_count(*this) : std::nullopt;
  if (!count || !rows_->grow(*count)) reload_data();
}

void VLMTableRows::begin_row_changes() { rows_->defer_reads(); }

void VLMTableRows::end_row_changes() {
  for (const auto& [item, row] : rows_->read_deferred()) fill_item(item, row);
}

void VLMTableRows::remove_rows(const std::vector<std::size_t>& rows_from_highest) {
  for (std::size_t row : rows_from_highest) rows_->remove(row);
}

void VLMTableRows::insert_rows(const std::vector<std::pair<std::size_t, std::any>>& rows_from_lowest) {
  for (const auto& [row, object] : rows_from_lowest) rows_->insert(row, object);
}

void VLMTableRows::reload_items(const std::vector<Glib::RefPtr<VLMTableRowItem>>& items) {
  for (const auto& item : items) {
    if (!item) continue;
    if (auto row = rows_->row_of(*item)) fill_item(item, *row);
  }
}

std::optional<std::size_t> VLMTableRows::row_at_point(double x, double y) {
  VLMTableCellView* cell = cell_at(widget_.pick(x, y, Gtk::PickFlags::DEFAULT));
  if (!cell) return std::nullopt;
  // A cell shows a row that has been made.
  return rows_->find_made([&](const VLMTableRowItem& item) { return item_shows(item, *cell); });
}

void VLMTableRows::report_click(const VLMTableEvent& event) {
  if (event.click_count != 1) return;
  const auto row = row_at_point(event.x, event.y);
  auto delegate = table_view_delegatex.lock();
  if (!row || !delegate) return;
  if (event.button == 3) {
    delegate->did_right_click_row(*row, event);
    if (auto menu = delegate->menu_for_row(*row, event)) show_menu(menu, event);
  } else if (event.button == 1) {
    delegate->did_click_row(*row, event);
  }
}

VLMTableCellView& VLMTableRows::make_cell(const std::string& column, int width) {
  auto source = data_source_.lock();
  VLMTableCellView* cell = source ? source->table_make_cell(*this, column) : nullptr;
  if (!cell) cell = Gtk::make_managed<VLMTableCellView>();
  cell->set_name(cell_identifier_ + column);
  cell->set_size_request(width > 0 ? width : -1, row_height_);
  return *cell;
}

void VLMTableRows::fill_cell(VLMTableCellView& cell, const std::string& column,
                             const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) {
  if (auto source = data_source_.lock()) {
    source->table_fill_cell(*this, column, cell, item->object, row);
  } else {
    cell.set_object(item->object);
  }
}

void VLMTableRows::show_menu(const Glib::RefPtr<Gio::MenuModel>& menu, const VLMTableEvent& event) {
  if (!menu_) {
    menu_ = std::make_unique<Gtk::PopoverMenu>();
    menu_->set_parent(widget_);
    menu_->set_has_arrow(false);
  }
  menu_->set_menu_model(menu);
  Gdk::Rectangle at(static_cast<int>(event.x), static_cast<int>(event.y), 1, 1);
  menu_->set_pointing_to(at);
  menu_->popup();
}
