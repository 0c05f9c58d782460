/*
 * Keeps the folder table on a monitored store query and turns row gestures into calls on the pane.
 * make_monitor builds the first query; bind_account puts a new request on the monitor already
 * running. Colours and names from a cell or the colour menu are handed to the pane's methods,
 * while a visibility change becomes an operation placed directly on the pane's queue. All of these
 * go through the weak organize_folder_delegatex and do nothing once the pane is gone. A requested
 * selection waits in pending_selection_ and is tried again after each batch of table updates.
 */
#include "Preferences/Organize/VLMPrefOrganizeFoldersViewController.h"

#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/Stack.h"
#include "Preferences/Organize/VLMPrefOrganizeTableCellView.h"
#include "Preferences/Organize/VLMPrefOrganizeViewController.h"
#include "Store/Accounts/VLMAccountUtility.h"
#include "Store/Entities/VLMEntities.h"
#include "Store/Enums/VLMStoredEnums.h"
#include "Store/Queries/VLMFolderQueryUtility.h"
#include "Sync/Folders/VLMChangeVisibilityFolderDataOperation.h"
#include "Toolkit/WidgetTables/VLMTableView.h"

#include <giomm/menu.h>
#include <giomm/simpleaction.h>
#include <giomm/simpleactiongroup.h>
#include <gtkmm/button.h>

VLMPrefOrganizeFoldersViewController::VLMPrefOrganizeFoldersViewController() = default;

VLMPrefOrganizeFoldersViewController::~VLMPrefOrganizeFoldersViewController() = default;

void VLMPrefOrganizeFoldersViewController::setup_view() {
  VLMTableViewController::setup_view();
  table_view().set_row_height(19);
  auto group = Gio::SimpleActionGroup::create();
  // The group and action names must match the "organize.label-color" that menu_for_row gives the
  // palette, or the menu entries would find no action.
  auto action = Gio::SimpleAction::create(menu_action, Glib::VariantType(VLMGmailPalette::menu_parameter_type));
  std::weak_ptr<VLMViewController> weak = weak_from_this();
  // The handler holds a weak pointer, so the action neither keeps this controller alive nor calls
  // one that is gone.
  action->signal_activate().connect([weak](const Glib::VariantBase& parameter) {
    if (auto table = std::static_pointer_cast<VLMPrefOrganizeFoldersViewController>(weak.lock())) {
      table->color_menu_chosen(parameter);
    }
  });
  group->add_action(action);
  table_view().insert_action_group(menu_group, group);
}

void VLMPrefOrganizeFoldersViewController::start() { VLMCoreTableViewController::start(); }

void VLMPrefOrganizeFoldersViewController::apply_appearance() {
  VLMCoreTableViewController::apply_appearance();
  // A cell picks its icon for the dark or light appearance when it is filled, so a new appearance
  // needs the rows filled again.
  reload_keeping_selection();
}

std::shared_ptr<nova::data::ListMonitor> VLMPrefOrganizeFoldersViewController::make_monitor() {
  auto stack = nova::data::Stack::default_stack();
  if (!stack) return nullptr;
  VLMFetchClauses clauses = stack->perform_read([&](nova::data::Transaction& t) {
    // Before an account is bound the clauses are built from an empty VLMAccount, so the monitor
    // can exist early and take its real request later.
    return VLMFolderQueryUtility::folder_list_clauses(account ? account->in(t) : VLMAccount(), 1);
  });
  return nova::data::ListMonitor::make(stack, clauses.request(VLMFolder::entity()));
}

void VLMPrefOrganizeFoldersViewController::bind_account(const VLMAccountRef& chosen) {
  auto stack = nova::data::Stack::default_stack();
  // Stored before the early return: if there is no monitor yet, make_monitor reads the account
  // from here when it runs.
  account = chosen;
  if (!stack || !monitor()) return;
  VLMFetchClauses clauses = stack->perform_read([&](nova::data::Transaction& t) {
    return VLMFolderQueryUtility::folder_list_clauses(chosen.in(t), 1);
  });
  monitor()->set_request(clauses.request(VLMFolder::entity()));
}

VLMTableCellView* VLMPrefOrganizeFoldersViewController::make_cell_view() {
  auto* cell = Gtk::make_managed<VLMPrefOrganizeTableCellView>();
  cell->organize_folder_cell_delegatex =
      std::static_pointer_cast<VLMPrefOrganizeFoldersViewController>(shared_from_this());
  return cell;
}

Glib::RefPtr<Gio::MenuModel> VLMPrefOrganizeFoldersViewController::menu_for_row(std::size_t row, const VLMTableEvent&) {
  if (!monitor() || row >= monitor()->count()) return {};
  // Stays empty for a system folder or a folder without a zguid, and the row then has no menu. The
  // zguid travels in the menu entry, so color_menu_chosen does not depend on the row still being
  // in the same place.
  std::optional<std::string> zguid;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    VLMFolder folder = VLMFolder::cast(rows.at(row));
    if (folder && folder.folderType() == raw_value(folder_type::generic)) zguid = folder.zguid();
  });
  if (!zguid) return {};
  return VLMGmailPalette::shared().color_menu(zguid, std::string(menu_group) + "." + menu_action);
}

void VLMPrefOrganizeFoldersViewController::color_menu_chosen(const Glib::VariantBase& parameter) {
  auto choice = VLMGmailPalette::shared().menu_choice(parameter);
  auto stack = nova::data::Stack::default_stack();
  if (!choice || !choice->context || !choice->entry || !account || !stack) return;
  std::optional<VLMFolderRef> folder = stack->perform_read([&](nova::data::Transaction& t) -> std::optional<VLMFolderRef> {
    // The folder is looked up in the account bound now; if that account has no folder with the
    // zguid, nothing changes.
    VLMFolder found = VLMAccountUtility::folder_with_zguid(account->in(t), *choice->context);
    if (!found) return std::nullopt;
    return VLMFolderRef(found);
  });
  if (folder) change_folder_color(*folder, choice->entry);
}

void VLMPrefOrganizeFoldersViewController::select_when_listed(const nova::data::ObjectId& folder) {
  // A newer request replaces one that is still waiting.
  pending_selection_ = folder;
  select_pending();
}

void VLMPrefOrganizeFoldersViewController::end_updates() {
  // The base class finishes the batch first, so select_pending sees the table's new rows.
  VLMCoreTableViewController::end_updates();
  select_pending();
}

void VLMPrefOrganizeFoldersViewController::select_pending() {
  if (!pending_selection_) return;
  const auto row = index_of_item(std::any(*pending_selection_));
  // The request keeps waiting while the folder is not listed or its row lies beyond what the table
  // has. With 5 rows in the table, index 5 waits for a later end_updates, index 4 is selected now.
  if (!row || *row >= table_view().number_of_rows()) return;
  // Cleared before the row is selected, so that an update set off by the selection does not select
  // it a second time.
  pending_selection_.reset();
  table_view().select_row(*row);
}

std::optional<VLMFolderRef> VLMPrefOrganizeFoldersViewController::selected_folder() {
  auto row = table_view().selected_row();
  if (!row || !monitor() || *row >= monitor()->count()) return std::nullopt;
  std::optional<VLMFolderRef> found;
  monitor()->read([&](nova::data::ListMonitor::Rows& rows) {
    VLMFolder folder = VLMFolder::cast(rows.at(*row));
    if (folder) found = VLMFolderRef(folder);
  });
  return found;
}

void VLMPrefOrganizeFoldersViewController::update_remove_button() {
  auto pane = organize_folder_delegatex.lock();
  // The pane creates the table's view before its buttons, so btn_org_del can still be null when
  // this is called.
  if (pane && pane->btn_org_del) pane->btn_org_del->set_sensitive(selected_folder().has_value());
}

void VLMPrefOrganizeFoldersViewController::change_visibility(const VLMFolderRef& folder, std::int16_t value) {
  auto pane = organize_folder_delegatex.lock();
  if (!pane) return;
  // This edit does not pass through the pane's queue_edit, so it starts no spinner and sets no
  // completion block. It shares the queue with the Gmail edits and waits its turn among them.
  auto operation = std::make_shared<VLMChangeVisibilityFolderDataOperation>();
  operation->folder = folder;
  operation->folder_visiblex = value;
  pane->op_queue.add_operation(operation);
}

void VLMPrefOrganizeFoldersViewController::change_folder_color(const VLMFolderRef& folder,
                                                               const VLMGmailPalette::Entry& color) {
  if (auto pane = organize_folder_delegatex.lock()) pane->change_folder_color(folder, color);
}

void VLMPrefOrganizeFoldersViewController::rename_folder(const VLMFolderRef& folder, const std::string& name) {
  if (auto pane = organize_folder_delegatex.lock()) pane->rename_folder(folder, name);
}
