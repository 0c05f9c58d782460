#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

#include "Platform/Data/ListMonitor.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Toolkit/WidgetTables/VLMTableCellView.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <algorithm>

namespace {

// The rows in the order given, each once (its first report kept).
std::vector<std::size_t> without_repeats(const std::vector<std::size_t>& rows) {
  std::vector<std::size_t> once;
  for (std::size_t row : rows) {
    if (std::find(once.begin(), once.end(), row) == once.end()) once.push_back(row);
  }
  return once;
}

}  // namespace

VLMCoreTableViewController::VLMCoreTableViewController() = default;

VLMCoreTableViewController::~VLMCoreTableViewController() {
  if (monitor_ && observing_) monitor_->remove_observer(this);
}

nova::data::ListMonitor* VLMCoreTableViewController::monitor() {
  if (!monitor_made_) {
    monitor_made_ = true;
    monitor_ = make_monitor();
  }
  return monitor_.get();
}

void VLMCoreTableViewController::start_observing() {
  if (observing_ || !monitor()) return;
  monitor_->add_observer(this);
  observing_ = true;
}

std::vector<std::any> VLMCoreTableViewController::objects() {
  std::vector<std::any> all;
  if (!monitor()) return all;
  all.reserve(monitor_->count());
  for (const nova::data::ObjectId& id : monitor_->objects()) all.emplace_back(id);
  return all;
}

std::size_t VLMCoreTableViewController::object_count() { return monitor() ? monitor_->count() : 0; }

std::optional<std::any> VLMCoreTableViewController::object_at(std::size_t row) {
  if (!monitor() || row >= monitor_->count()) return std::nullopt;
  return std::any(monitor_->object_at(row));
}

std::optional<std::size_t> VLMCoreTableViewController::index_of_item(const std::any& object) {
  const auto* id = std::any_cast<nova::data::ObjectId>(&object);
  if (!id || !monitor()) return std::nullopt;
  const std::size_t row = monitor_->index_of(*id);
  if (row >= monitor_->count()) return std::nullopt;
  return row;
}

std::optional<std::size_t> VLMCoreTableViewController::table_row_count(VLMTableRows&) { return object_count(); }

std::any VLMCoreTableViewController::table_object_at(VLMTableRows&, std::size_t row) {
  return object_at(row).value_or(std::any());
}

void VLMCoreTableViewController::cell_view(VLMTableCellView& cell, const std::any& object, std::size_t row) {
  const auto* id = std::any_cast<nova::data::ObjectId>(&object);
  if (!id || !monitor()) return;
  // The row's number names the object's place unless the list has moved on since.
  const std::size_t index =
      row < monitor_->count() && monitor_->object_at(row) == *id ? row : monitor_->index_of(*id);
  if (index >= monitor_->count()) return;
  monitor_->read([&](nova::data::ListMonitor::Rows& rows) {
    nova::data::Object stored = rows.at(index);
    if (!stored) return;
    cell.set_object(std::any(stored));
    cell.object_value = *id;
  });
}

void VLMCoreTableViewController::reload_keeping_selection() {
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  nova::DispatchQueue::main()->async([weak] {
    auto self = std::static_pointer_cast<VLMCoreTableViewController>(weak.lock());
    if (!self) return;
    std::optional<std::any> selected;
    VLMTableRows& table = self->rows_view();
    if (auto row = table.selected_row()) {
      auto items = table.rows();
      if (*row < items->get_n_items()) selected = items->get_item(static_cast<guint>(*row))->object;
    }
    table.reload_data();
    // Gone from the list: nothing stays selected (the row number alone would now name another
    // object).
    if (selected && !self->index_of_item(*selected)) selected.reset();
    self->select_object(selected);
  });
}

void VLMCoreTableViewController::list_did_append(nova::data::ListMonitor&, std::size_t) { rows_view().rows_appended(); }

void VLMCoreTableViewController::begin_updates() {}

void VLMCoreTableViewController::end_updates() {
  VLMTableRows& table = rows_view();
  // The rows updated, taken by their old rows before anything moves; a row not made yet reads
  // its object when it is.
  std::vector<Glib::RefPtr<VLMTableRowItem>> updated;
  for (std::size_t row : without_repeats(to_reload)) {
    if (auto item = table.rows()->made_item(row)) updated.push_back(item);
  }
  std::vector<std::size_t> removed = without_repeats(to_delete);
  std::vector<std::size_t> inserted = without_repeats(to_insert);
  for (const auto& [from, to] : to_move) {
    removed.push_back(from);
    inserted.push_back(to);
  }
  std::sort(removed.begin(), removed.end(), std::greater<>());
  removed.erase(std::unique(removed.begin(), removed.end()), removed.end());
  std::sort(inserted.begin(), inserted.end());
  inserted.erase(std::unique(inserted.begin(), inserted.end()), inserted.end());

  // The monitor's list has all of the changes already; the table gets them one row at a time.
  table.begin_row_changes();
  table.remove_rows(removed);
  std::vector<std::pair<std::size_t, std::any>> arriving;
  for (std::size_t row : inserted) {
    if (monitor() && row < monitor_->count()) arriving.emplace_back(row, std::any(monitor_->object_at(row)));
  }
  table.insert_rows(arriving);
  table.reload_items(updated);
  table.end_row_changes();

  to_insert.clear();
  to_delete.clear();
  to_reload.clear();
  to_move.clear();
}

void VLMCoreTableViewController::did_delete_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                   std::size_t old_index) {
  to_delete.push_back(old_index);
}

void VLMCoreTableViewController::did_insert_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                   std::size_t new_index) {
  to_insert.push_back(new_index);
}

void VLMCoreTableViewController::did_update_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                   std::size_t old_index) {
  to_reload.push_back(old_index);
}

void VLMCoreTableViewController::did_move_object(nova::data::ListMonitor&, nova::data::ObjectId,
                                                 std::size_t old_index, std::size_t new_index) {
  to_move.emplace_back(old_index, new_index);
}
