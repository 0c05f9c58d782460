/*
 * Fills a table with one row per stored contact and puts a button under it that queues a
 * re-import. setup_view() lays out the table first, then the button, and starts the controller
 * last; make_monitor() and make_cell_view() supply the rows and their views. A press builds an
 * operation whose completion goes through VLMContactManager::deliver_contacts(), and from there
 * only an error comes back to this controller.
 */
#include "Contacts/Window/VLMContactTableViewController.h"

#include "Contacts/Import/VLMContactDeleteImportOperation.h"
#include "Contacts/Manager/VLMContactManager.h"
#include "Contacts/Window/VLMContactTableCellView.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Store/Entities/VLMEntities.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Errors/VLMErrorUtility.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

VLMContactTableViewController::VLMContactTableViewController()
    : btn_sync(Gtk::make_managed<Gtk::Button>(vlm_localized("Sync"))) {
  btn_sync->signal_clicked().connect([this] { sync_contacts(); });
}

VLMContactTableViewController::~VLMContactTableViewController() {
  if (!btn_sync->get_parent()) delete btn_sync;  // never placed: still ours to free
}

void VLMContactTableViewController::setup_view() {
  place_inset_scroll_view(20, 20, 20, 40, 60);
  auto& root = dynamic_cast<VLMControllerView&>(view());

  // The button covers 5 to 29 from the bottom edge (5 + 24), inside the 40 that the table leaves
  // free, so the two do not overlap.
  root.add_subview(*btn_sync);
  pin_width(*btn_sync, 80);
  pin_height(*btn_sync, 24);
  pin_left(*btn_sync, 20);
  pin_bottom(*btn_sync, 5);

  start();
}

std::shared_ptr<nova::data::ListMonitor> VLMContactTableViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  return nova::data::ListMonitor::make(stack, VLMContact::request().order_by("mail", true).batch_size(20));
}

VLMTableCellView* VLMContactTableViewController::make_cell_view() {
  return Gtk::make_managed<VLMContactTableCellView>();
}

void VLMContactTableViewController::sync_contacts() {
  auto sync = std::make_shared<VLMContactDeleteImportOperation>();
  // The operation can outlive the window. A strong pointer in its block would keep the controller
  // alive until the import ends.
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  sync->set_complete_block([weak](VLMBaseOperation& finished) {
    VLMContactManager::deliver_contacts(&finished, [weak](auto, std::optional<VLMError> error) {
      if (!error) return;
      // On the main queue, where the controller may be taken (and let go of) safely: a sheet
      // while the window is open, else an alert of its own.
      nova::DispatchQueue::main()->async([weak, failure = *error] { VLMErrorUtility::present_error(failure, weak.lock()); });
    });
  });
  // Queued last, so the completion block is in place however soon the operation runs.
  VLMContactManager::shared().contact_queue.add_operation(sync);
}
