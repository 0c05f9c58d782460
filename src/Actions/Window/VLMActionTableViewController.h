// The content of the actions window: every stored action record, newest first, one row each,
// following the store live; a remove button (enabled while a record is selected) deletes the
// selected record and "Clean" deletes them all, without asking, on a queue of the window's own.
// The rows go when the store reports the deletions.
#pragma once

#include "Platform/Dispatch/OperationQueue.h"
#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

namespace Gtk {
class Button;
}

class VLMActionTableViewController : public VLMCoreTableViewController {
 public:
  VLMActionTableViewController();
  ~VLMActionTableViewController() override;

  // One operation at a time, apart from the action manager's queues.
  nova::OperationQueue clean_action_queue{"clean_action_queue", 1};
  Gtk::Button* btn_action_del = nullptr;
  Gtk::Button* btn_clean = nullptr;

  // The table 20 points from the top, left and right and 40 from the bottom, rows 60 high;
  // "Clean" (80 × 30) 20 from the right and 5 from the bottom; the remove button (30 × 24) 20
  // from the left and 10 from the bottom. Then the controller starts itself.
  void setup_view() override;
  // Every VLMAction by date, newest first, read 20 at a time.
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  VLMTableCellView* make_cell_view() override;
  void table_selection_did_change(VLMTableView& table) override;

  // The buttons' actions.
  void remove_action();
  void clean_actions();
};
