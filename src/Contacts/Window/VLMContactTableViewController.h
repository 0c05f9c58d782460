// The content of the contacts window: every stored contact by mail, one row each, following the
// store live, and "Sync", which queues a re-import from the address book
// (VLMContactDeleteImportOperation) on the contact manager's queue. Each press queues one more,
// run after the ones before; a failed one is shown as a sheet on the window. The rows change
// when the store reports the deletions and the new contacts.
#pragma once

#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

namespace Gtk {
class Button;
}

class VLMContactTableViewController : public VLMCoreTableViewController {
 public:
  VLMContactTableViewController();
  ~VLMContactTableViewController() override;

  Gtk::Button* btn_sync = nullptr;

  // The table 20 from the top, left and right and 40 from the bottom, rows 60 high; "Sync"
  // (80 × 24) 20 from the left and 5 from the bottom. Then the controller starts itself.
  void setup_view() override;
  // Every VLMContact by mail, ascending, read 20 at a time.
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  VLMTableCellView* make_cell_view() override;

  // The button's action.
  void sync_contacts();
};
