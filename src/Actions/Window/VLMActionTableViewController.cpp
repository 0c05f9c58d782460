/*
 * Shows the stored action records and wires the two buttons to deletions. make_monitor supplies
 * the live query, make_cell_view the rows, and a change of selection decides whether the remove
 * button can be pressed. A click edits no row itself: it queues an operation on
 * clean_action_queue, and the list changes when the monitor sees the store change.
 */
#include "Actions/Window/VLMActionTableViewController.h"

#include "Actions/Records/VLMCleanAllActionsDataOperation.h"
#include "Actions/Records/VLMDeleteActionsDataOperation.h"
#include "Actions/Window/VLMActionTableCellView.h"
#include "Core/Utilities/VLMLocalized.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Store/Entities/VLMEntities.h"
#include "Toolkit/Controllers/VLMControllerView.h"
#include "Toolkit/Helpers/VLMViewConstraints.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <gtkmm/button.h>
#include <gtkmm/scrolledwindow.h>

VLMActionTableViewController::VLMActionTableViewController()
    : btn_action_del(Gtk::make_managed<Gtk::Button>()), btn_clean(Gtk::make_managed<Gtk::Button>(vlm_localized("Clean"))) {
  btn_action_del->set_icon_name("list-remove-symbolic");
  // Nothing is selected yet; table_selection_did_change enables the button later.
  btn_action_del->set_sensitive(false);
  btn_action_del->signal_clicked().connect([this] { remove_action(); });
  btn_clean->signal_clicked().connect([this] { clean_actions(); });
}

VLMActionTableViewController::~VLMActionTableViewController() {
  // Buttons never placed are still ours to free.
  for (Gtk::Button* button : {btn_action_del, btn_clean}) {
    // A placed button is managed and goes with its parent, so deleting it here would free it
    // twice. A button has no parent when, for example, setup_view never ran.
    if (!button->get_parent()) delete button;
  }
}

void VLMActionTableViewController::setup_view() {
  place_inset_scroll_view(20, 20, 20, 40, 60);
  // The reference cast throws std::bad_cast if the controller's view is of another type.
  auto& root = dynamic_cast<VLMControllerView&>(view());

  root.add_subview(*btn_clean);
  pin_width(*btn_clean, 80);
  pin_height(*btn_clean, 30);
  pin_right(*btn_clean, 20);
  pin_bottom(*btn_clean, 5);

  root.add_subview(*btn_action_del);
  pin_width(*btn_action_del, 30);
  pin_height(*btn_action_del, 24);
  pin_left(*btn_action_del, 20);
  pin_bottom(*btn_action_del, 10);

  start();
}

std::shared_ptr<nova::data::ListMonitor> VLMActionTableViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  // Without a default stack there is no monitor to hand back, so the result is null.
  if (!stack) return nullptr;
  return nova::data::ListMonitor::make(stack, VLMAction::request().order_by("date", false).batch_size(20));
}

VLMTableCellView* VLMActionTableViewController::make_cell_view() {
  return Gtk::make_managed<VLMActionTableCellView>();
}

void VLMActionTableViewController::table_selection_did_change(VLMTableView&) {
  const auto selected = selected_object();
  // The pointer form of any_cast gives null for another type instead of throwing, so a selected
  // object that is no record keeps the button disabled.
  btn_action_del->set_sensitive(selected && std::any_cast<nova::data::ObjectId>(&*selected) != nullptr);
}

void VLMActionTableViewController::remove_action() {
  // The selection is read again at the click and checked the same way, so a click without a
  // selected record queues nothing.
  const auto selected = selected_object();
  const auto* id = selected ? std::any_cast<nova::data::ObjectId>(&*selected) : nullptr;
  if (!id) return;
  auto operation = std::make_shared<VLMDeleteActionsDataOperation>();
  // The operation gets its own copy of the id, so a later change of selection cannot redirect the
  // deletion.
  operation->action = *id;
  clean_action_queue.add_operation(operation);
}

void VLMActionTableViewController::clean_actions() {
  clean_action_queue.add_operation(std::make_shared<VLMCleanAllActionsDataOperation>());
}
