#include "Toolkit/WidgetTables/VLMTableView.h"

#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/gestureclick.h>
#include <gtkmm/listitem.h>
#include <gtkmm/popovermenu.h>
#include <gtkmm/settings.h>
#include <gtkmm/signallistitemfactory.h>
#include <gtkmm/singleselection.h>
#include <gtkmm/stylecontext.h>

#include <cmath>

namespace {

// In the light appearance: white rows with alternating shading (the theme's colours for the
// selected row and in the dark appearance).
void install_table_style() {
  static bool installed = false;
  auto display = Gdk::Display::get_default();
  if (installed || !display) return;
  installed = true;
  auto css = Gtk::CssProvider::create();
  css->load_from_data(
      "listview.vlm-table > row { padding: 0; }"
      "listview.vlm-table.vlm-light { background-color: #ffffff; }"
      "listview.vlm-table.vlm-light > row:nth-child(even):not(:selected) { background-color: #f4f5f5; }");
  Gtk::StyleContext::add_provider_for_display(display, css, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

// The cell the row widget under a picked widget shows.
VLMTableCellView* cell_of(Gtk::Widget* widget, Gtk::Widget* table) {
  for (; widget && widget != table; widget = widget->get_parent()) {
    if (auto* cell = dynamic_cast<VLMTableCellView*>(widget)) return cell;
    if (widget->get_parent() == table) return dynamic_cast<VLMTableCellView*>(widget->get_first_child());
  }
  return nullptr;
}

}  // namespace

VLMTableView::VLMTableView()
    : rows_(Gio::ListStore<VLMTableRowItem>::create()), selection_(Gtk::SingleSelection::create(rows_)) {
  install_table_style();
  add_css_class("vlm-table");
  set_light_look(true);
  selection_->set_autoselect(false);
  selection_->set_can_unselect(true);
  set_model(selection_);

  auto factory = Gtk::SignalListItemFactory::create();
  factory->signal_setup().connect([this](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto source = data_source_.lock();
    VLMTableCellView* cell = source ? source->table_make_cell(*this) : nullptr;
    if (!cell) cell = Gtk::make_managed<VLMTableCellView>();
    cell->set_name(cell_identifier_);
    cell->set_size_request(-1, row_height_);
    list_item->set_child(*cell);
  });
  factory->signal_bind().connect([this](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
    auto* cell = dynamic_cast<VLMTableCellView*>(list_item->get_child());
    if (!item || !cell) return;
    item->cell = cell;
    fill(*cell, item, list_item->get_position());
  });
  factory->signal_unbind().connect([](const Glib::RefPtr<Gtk::ListItem>& list_item) {
    auto item = std::dynamic_pointer_cast<VLMTableRowItem>(list_item->get_item());
    if (item && item->cell == list_item->get_child()) item->cell = nullptr;
  });
  set_factory(factory);

  // The selected row, also when it goes with its row.
  selection_->property_selected().signal_changed().connect([this] {
    if (auto delegate = table_view_delegatex.lock()) delegate->table_selection_did_change(*this);
  });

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
  add_controller(clicks);
}

VLMTableView::~VLMTableView() {
  alive_.reset();
  if (menu_) menu_->unparent();
}

void VLMTableView::count_press(unsigned button, std::uint32_t time, double x, double y) {
  auto settings = Gtk::Settings::get_default();
  const int interval = settings ? settings->property_gtk_double_click_time() : 400;
  const int distance = settings ? settings->property_gtk_double_click_distance() : 5;
  const bool again = press_.count > 0 && button == press_.button && time - press_.time <= static_cast<std::uint32_t>(interval) &&
                     std::abs(x - press_.x) <= distance && std::abs(y - press_.y) <= distance;
  press_ = {button, time, x, y, again ? press_.count + 1 : 1};
}

void VLMTableView::set_data_source(std::weak_ptr<VLMTableDataProtocol> source) {
  data_source_ = std::move(source);
  reload_data();
}

void VLMTableView::set_row_height(int height) { row_height_ = height; }

void VLMTableView::set_light_look(bool light) {
  if (light) {
    add_css_class("vlm-light");
  } else {
    remove_css_class("vlm-light");
  }
}

std::size_t VLMTableView::number_of_rows() const { return rows_->get_n_items(); }

std::optional<std::size_t> VLMTableView::selected_row() const {
  const guint selected = selection_->get_selected();
  if (selected == GTK_INVALID_LIST_POSITION || selected >= rows_->get_n_items()) return std::nullopt;
  return selected;
}

void VLMTableView::select_row(std::size_t row) {
  if (row >= number_of_rows()) return;
  selection_->set_selected(static_cast<guint>(row));
  activate_action("list.scroll-to-item", Glib::Variant<guint32>::create(static_cast<guint32>(row)));
}

void VLMTableView::deselect_all() { selection_->set_selected(GTK_INVALID_LIST_POSITION); }

void VLMTableView::reload_data() {
  auto source = data_source_.lock();
  std::vector<std::any> objects = source ? source->table_objects(*this) : std::vector<std::any>{};
  const std::size_t kept = std::min<std::size_t>(objects.size(), number_of_rows());
  for (std::size_t row = 0; row < kept; ++row) {
    auto item = rows_->get_item(static_cast<guint>(row));
    item->object = std::move(objects[row]);
    if (item->cell) fill(*item->cell, item, row);
  }
  if (number_of_rows() > kept) {
    rows_->splice(static_cast<guint>(kept), static_cast<guint>(number_of_rows() - kept), {});
  } else if (objects.size() > kept) {
    std::vector<Glib::RefPtr<VLMTableRowItem>> added;
    for (std::size_t row = kept; row < objects.size(); ++row) added.push_back(VLMTableRowItem::create(std::move(objects[row])));
    rows_->splice(static_cast<guint>(kept), 0, added);
  }
}

void VLMTableView::remove_rows(const std::vector<std::size_t>& rows_from_highest) {
  for (std::size_t row : rows_from_highest) {
    if (row < number_of_rows()) rows_->remove(static_cast<guint>(row));
  }
}

void VLMTableView::insert_rows(const std::vector<std::pair<std::size_t, std::any>>& rows_from_lowest) {
  for (const auto& [row, object] : rows_from_lowest) {
    if (row <= number_of_rows()) rows_->insert(static_cast<guint>(row), VLMTableRowItem::create(object));
  }
}

void VLMTableView::reload_items(const std::vector<Glib::RefPtr<VLMTableRowItem>>& items) {
  for (const auto& item : items) {
    if (!item || !item->cell) continue;
    if (auto [found, position] = rows_->find(item); found) fill(*item->cell, item, position);
  }
}

std::optional<std::size_t> VLMTableView::row_at_point(double x, double y) {
  VLMTableCellView* cell = cell_of(pick(x, y, Gtk::PickFlags::DEFAULT), this);
  if (!cell) return std::nullopt;
  for (guint row = 0; row < rows_->get_n_items(); ++row) {
    if (rows_->get_item(row)->cell == cell) return row;
  }
  return std::nullopt;
}

void VLMTableView::report_click(const VLMTableEvent& event) {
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

void VLMTableView::fill(VLMTableCellView& cell, const Glib::RefPtr<VLMTableRowItem>& item, std::size_t row) {
  if (auto source = data_source_.lock()) {
    source->table_fill_cell(*this, cell, item->object, row);
  } else {
    cell.set_object(item->object);
  }
}

void VLMTableView::show_menu(const Glib::RefPtr<Gio::MenuModel>& menu, const VLMTableEvent& event) {
  if (!menu_) {
    menu_ = std::make_unique<Gtk::PopoverMenu>();
    menu_->set_parent(*this);
    menu_->set_has_arrow(false);
  }
  menu_->set_menu_model(menu);
  Gdk::Rectangle at(static_cast<int>(event.x), static_cast<int>(event.y), 1, 1);
  menu_->set_pointing_to(at);
  menu_->popup();
}
