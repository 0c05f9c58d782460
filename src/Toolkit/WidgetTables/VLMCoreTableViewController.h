// A table of plain widgets whose objects are the rows of one store list monitor. The table's
// rows are kept equal to the monitor's list: each commit's changes, gathered between will-change
// and did-change, are applied as one batch (the removed rows from the highest old row down —
// deletions and the old places of moved rows — then the inserted rows from the lowest new row up
// — insertions and the new places of moved rows — then the updated rows' cells filled again); a
// refetch reloads the table keeping the selected object. The objects are the monitor's object
// ids, which the table reads only for the rows it is asked for (a long list costs its count and
// the rows seen); a cell is filled with the row's object handle (VLMTableCellView::set_object). When the
// controller ends it stops observing its monitor. The same code serves both forms of the table,
// the single-column list and the table of columns (VLMTableViewController::table_columns).
// Main thread only.
#pragma once

#include "Platform/Data/MonitorObserver.h"
#include "Toolkit/WidgetTables/VLMTableViewController.h"

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace nova::data {
class ListMonitor;
}

class VLMCoreTableViewController : public VLMTableViewController, public nova::data::ListMonitorObserver {
 public:
  VLMCoreTableViewController();
  ~VLMCoreTableViewController() override;

  // The rows reported since begin_updates: inserted (new rows), deleted and updated (old rows),
  // moved (old row, new row).
  std::vector<std::size_t> to_insert;
  std::vector<std::size_t> to_delete;
  std::vector<std::size_t> to_reload;
  std::vector<std::pair<std::size_t, std::size_t>> to_move;

  // The list; every concrete controller gives its own (the base: none, an empty table).
  virtual std::shared_ptr<nova::data::ListMonitor> make_monitor() { return nullptr; }
  // The monitor, made on first use.
  nova::data::ListMonitor* monitor();

  // On a later turn of the main queue: the table reloaded and the object selected before
  // selected again (or every row deselected when it is gone).
  void reload_keeping_selection();
  virtual void begin_updates();
  // Applies the gathered rows to the table (see above) and empties the lists.
  virtual void end_updates();

  void start_observing() override;
  std::vector<std::any> objects() override;
  std::size_t object_count() override;
  std::optional<std::any> object_at(std::size_t row) override;
  std::optional<std::size_t> index_of_item(const std::any& object) override;
  // The table reads its rows from the monitor one at a time, only those it is asked for.
  std::optional<std::size_t> table_row_count(VLMTableRows& table) override;
  std::any table_object_at(VLMTableRows& table, std::size_t row) override;
  // Reads the object in the monitor's read transaction and hands its handle to set_object;
  // object_value keeps the id. A row whose object is gone is left as it is.
  void cell_view(VLMTableCellView& cell, const std::any& object, std::size_t row) override;

  void list_will_change(nova::data::ListMonitor&) override { begin_updates(); }
  void list_did_change(nova::data::ListMonitor&) override { end_updates(); }
  void list_did_refetch(nova::data::ListMonitor&) override { reload_keeping_selection(); }
  void list_did_append(nova::data::ListMonitor&, std::size_t) override;
  void did_delete_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t old_index) override;
  void did_insert_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t new_index) override;
  void did_update_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t old_index) override;
  void did_move_object(nova::data::ListMonitor&, nova::data::ObjectId, std::size_t old_index,
                       std::size_t new_index) override;

 private:
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  bool monitor_made_ = false;
  bool observing_ = false;
};
