// The Organize pane's folder table: every folder of one account but its Inbox, system folders
// first, then the user labels by path, 19-point rows following the store. A right click on a
// user label offers the palette's colours; the rows' edits go to the pane. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Preferences/Organize/VLMPrefOrganizeTableCellViewProtocol.h"
#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

#include <cstdint>
#include <memory>
#include <optional>

class VLMPrefOrganizeViewController;

class VLMPrefOrganizeFoldersViewController : public VLMCoreTableViewController,
                                             public VLMPrefOrganizeTableCellViewProtocol {
 public:
  VLMPrefOrganizeFoldersViewController();
  ~VLMPrefOrganizeFoldersViewController() override;

  std::weak_ptr<VLMPrefOrganizeViewController> organize_folder_delegatex;
  // The account whose folders are listed; none lists nothing.
  std::optional<VLMAccountRef> account;

  // Lists the account's folders from now on.
  void bind_account(const VLMAccountRef& account);

  void setup_view() override;
  void start() override;
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  VLMTableCellView* make_cell_view() override;
  Glib::RefPtr<Gio::MenuModel> menu_for_row(std::size_t row, const VLMTableEvent& event) override;
  void apply_appearance() override;
  void table_selection_did_change(VLMTableView& table) override { update_remove_button(); }

  // The pane's remove button follows the selection: enabled while a folder is selected.
  void update_remove_button();
  // The folder shown (1) or hidden (0) in the sidebar, on the pane's queue.
  void change_visibility(const VLMFolderRef& folder, std::int16_t value);
  // A colour chosen in a row's menu: the parameter names the folder (by zguid) and the colour.
  void color_menu_chosen(const Glib::VariantBase& parameter);
  // Selects the folder's row now, or as soon as the table lists it.
  void select_when_listed(const nova::data::ObjectId& folder);
  void end_updates() override;
  // The folder of the selected row, if any.
  std::optional<VLMFolderRef> selected_folder();

  // The rows' edits.
  void change_folder_color(const VLMFolderRef& folder, const VLMGmailPalette::Entry& color) override;
  void change_folder_visibility(const VLMFolderRef& folder, std::int16_t value) override {
    change_visibility(folder, value);
  }
  void rename_folder(const VLMFolderRef& folder, const std::string& name) override;

  static constexpr const char* menu_group = "organize";

 private:
  void select_pending();
  std::optional<nova::data::ObjectId> pending_selection_;
 public:
  static constexpr const char* menu_action = "label-color";
};
