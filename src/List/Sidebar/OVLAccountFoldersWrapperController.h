// One account's element of the folders sidebar's accordion: a 36-point header button with the
// account's picture and address, and below it a table of the account's visible folders (Inbox,
// Starred, Sent, Draft, Spam, Trash, Unread, Important, All Mail, the categories, then the labels
// by path), fed by a list monitor through a monitor updater.
//
// A click on a folder row selects that folder at the account manager, a click on the header the
// account (its Inbox). The element follows the manager's selection: it asks the accordion to
// open it when the selected account is its own, and highlights the selected folder's row when it
// owns the folder (without selecting it again). Its rows' context menu offers "Resync Folder"
// (none for the unified account), which refreshes the folder from scratch even while the
// refresh cycle is stopped.
//
// An element lives from one sidebar reload to the next. Make it with make(). Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "List/Sidebar/OVLFolderAccountButtonView.h"
#include "List/Sidebar/VLMSidebarServices.h"
#include "Platform/Data/ListMonitor.h"
#include "Toolkit/Layer/OVLAccordionProtocols.h"
#include "Toolkit/Layer/OVLViewController.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableMonitorUpdater.h"

#include <memory>
#include <optional>
#include <string>

namespace Glib {
class VariantBase;
}

class OVLAccountFoldersWrapperController : public OVLViewController,
                                           public OVLAccordionElementProtocol,
                                           public OVLTableViewProtocol,
                                           public VLMOVLTableMonitorUpdaterProtocol,
                                           public VLMAccountManagerEventProtocol {
 public:
  static constexpr double header_height = 36;
  static constexpr double folder_row_height = 24;
  // The action the "Resync Folder" item names; its target is the folder's store row (int64).
  static constexpr const char* resync_action_name = "resync_folder";
  static constexpr const char* resync_action_group = "sidebar";
  static constexpr const char* folder_animation_key = "folder_animation_group";

  // What the element shows of its account, read when it is made.
  struct AccountInfo {
    VLMAccountRef account;
    std::optional<std::string> mail;
    bool unified = false;
    // "VLMAccount " with the zguid and the mail; never the authorization.
    std::string description;
  };

  // A new element for the account (read from the services' stack), its header filled in, its
  // table and folder monitor made, listening to the account manager.
  static std::shared_ptr<OVLAccountFoldersWrapperController> make(const VLMAccountRef& account,
                                                                   VLMSidebarServices services);
  OVLAccountFoldersWrapperController(AccountInfo info, VLMSidebarServices services);
  ~OVLAccountFoldersWrapperController() override;

  const AccountInfo& account() const { return account_; }
  const std::shared_ptr<OVLFolderAccountButtonView>& header() const { return header_; }
  const std::shared_ptr<nova::data::ListMonitor>& monitor() const { return monitor_; }
  const std::shared_ptr<VLMOVLTableMonitorUpdater>& monitor_updater() const { return monitor_updater_; }

  // The row of the folder in the monitor's list, or none.
  std::optional<std::int64_t> index_of_folder(const VLMFolderRef& folder) const;
  // The accordion opens this element (a warning when it does not hold it).
  void expand_in_accordion();
  // The "Resync Folder" item's action: the folder of the target, when this element lists it,
  // refreshed with resync; true when it was.
  bool resync_folder(const Glib::VariantBase& target);

  // ---- As an accordion element ----
  std::shared_ptr<OVLViewControllerView> accordion_root() override { return view(); }
  void set_expanded(bool upward, bool animated, double x, double y, double width, double height,
                    double duration) override;
  void select_current_folder() override;
  std::string description() const override;

  // ---- As the folder table's delegate ----
  std::shared_ptr<Gio::MenuModel> menu_for_row(OVLTableView& table, std::int64_t row, const OVLEvent& event) override;
  void did_change_selection(OVLTableView& table, std::int64_t row, bool selected, bool by_user) override;
  bool should_select_row(OVLTableView&, std::int64_t, bool) override { return true; }
  std::int64_t number_of_rows(OVLTableView& table) override;
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override;
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView& table) override;
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(
      OVLTableView& table, const std::vector<std::shared_ptr<OVLRowView>>& rows) override;
  std::shared_ptr<VLMOVLTableAnimation> animation_for_row(OVLTableView& table, const std::shared_ptr<OVLRowView>& row,
                                                          const std::shared_ptr<VLMOVLTableSwipeActions>& actions) override;
  std::uint8_t swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>&, bool) override { return 2; }

  // ---- As the monitor updater's owner: the account's mail names the list ----
  std::optional<std::string> monitor_updater_guid() override;
  void monitor_updater_did_refetch(VLMOVLTableMonitorUpdater& updater) override;

  // ---- As a listener of the account manager ----
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder,
                                  const VLMThreadRefs& threads, account_manager_change kind, bool reveal) override;

 protected:
  void view_did_load(const std::shared_ptr<OVLViewControllerView>& root) override;

 private:
  // Steps of make() that need the element's own shared pointer.
  void start_element();
  // The sidebar widget's accessible label and description: the selected folder's name, then its
  // thread count and the account's mail (nothing without a selected row).
  void announce_selected_folder();
  // The mail of an account (none when it has none or is gone).
  std::optional<std::string> mail_of(const VLMAccountRef& other) const;
  // The folder listed at `row`, or none.
  VLMFolderRef folder_at(std::int64_t row) const;
  // The table's row layers unfolded from the first row over `duration` seconds.
  void unfold_rows(double duration);

  AccountInfo account_;
  VLMSidebarServices services_;
  std::shared_ptr<OVLFolderAccountButtonView> header_;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
  std::shared_ptr<VLMOVLTableMonitorUpdater> monitor_updater_;
};
