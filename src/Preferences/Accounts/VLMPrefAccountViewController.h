// The Accounts pane of the preferences window: the Gmail accounts in their order (every account
// but the unified one and the send-as aliases, enabled or not), one 40-point row each in a table
// of three columns: the picture ("Image", 52 points), the mail address ("Account", the rest) and
// the Notifications box ("Notifications", 80 points); "+" adds an account through the sign-in
// chain, the remove button removes the selected account (no question asked), "Edit" and a
// double click open the account detail sheet, a row dragged between two others moves the
// account there, and the box switches the account's push notifications. Every change runs as an
// operation of the accounts subsystem; the table follows the store, reloaded whole on each
// change with the selected account kept, and "pref_ordigno" is posted whenever the pane changed
// the account list. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManager.h"
#include "Platform/Dispatch/OperationQueue.h"
#include "Preferences/Accounts/VLMAccountsTableCellViews.h"
#include "Preferences/Accounts/VLMPrefAccountDetailViewControllerProtocol.h"
#include "Toolkit/WidgetTables/VLMCoreTableViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Gtk {
class Button;
}
class VLMWaitingViewController;
class VLMPrefAccountDetailViewController;

class VLMPrefAccountViewController : public VLMCoreTableViewController,
                                     public VLMPrefAccountDetailViewControllerProtocol,
                                     public VLMAccountsNotificationsProtocol {
 public:
  VLMPrefAccountViewController();
  ~VLMPrefAccountViewController() override;

  Gtk::Button* btn_add = nullptr;
  Gtk::Button* btn_del = nullptr;
  Gtk::Button* btn_edit = nullptr;
  // The type of the rows dragged inside this table: the account's zguid as text.
  const std::string dropping_account_type = "pref_account";
  // The pane's own queue for reorders.
  nova::OperationQueue pref_acc_queue{"pref_acc_queue", 1};
  // The manager whose account_queue runs the other changes (the shared one unless set before
  // the view loads).
  std::shared_ptr<VLMAccountManager> account_manager;

  // The waiting sheet of the removal under way, and the detail sheet last opened (tests).
  std::shared_ptr<VLMWaitingViewController> waiting_controller;
  std::shared_ptr<VLMPrefAccountDetailViewController> detail_controller;

  void setup_view() override;
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  std::vector<VLMTableColumn> table_columns() override;
  // The cell of the column's identifier; any other gets a VLMAccountsTableCellView. Each cell
  // can be dragged, carrying the zguid of the account its row shows at that moment.
  VLMTableCellView* make_column_cell_view(const VLMTableColumn& column) override;
  VLMTableCellView* make_cell_view() override;
  // Each change of the list reloads the whole table keeping the selected account.
  void begin_updates() override {}
  void end_updates() override;
  void column_table_selection_did_change(VLMColumnTableView& table) override;
  void did_click_row(std::size_t row, const VLMTableEvent& event) override;

  // btn_del and btn_edit enabled exactly while an account row is selected.
  void update_buttons();

  // The buttons' actions.
  void add_account();
  void remove_account();
  void edit_account();
  // The end of the add chain (on its thread): "pref_ordigno" in every case, then the error shown
  // (not a cancelled sign-in) or the event "pref_add_account" logged.
  static void add_account_done(std::optional<VLMError> error);

  // The detail sheet's save: the edit is stored; "pref_ordigno" is posted when that worked.
  void account_detail_saved(std::shared_ptr<VLMAccountDetailUpdate> update) override;

  // Reordering. A drop at `row` (0 … number of rows) between two rows is accepted; a drop onto
  // a row is refused.
  enum class drop_operation { above, on };
  static bool validate_drop(drop_operation operation) { return operation == drop_operation::above; }
  // Where a drop at `within` from the top of row `row` (`row_height` high) lands: above that
  // row or above the next (the quarter of the row nearest the edge), or onto it.
  static std::pair<std::size_t, drop_operation> drop_position(double within, int row_height, std::size_t row);
  // Where a drop at a point of the table lands: as drop_position over a row, above the end
  // below the last row, nowhere over the column titles.
  std::optional<std::pair<std::size_t, drop_operation>> drop_at(double x, double y);
  // Moves the account of the zguid (found in the listed accounts) to `row` as the table's rows
  // are now; answers whether something moved, in which case the order is stored on
  // pref_acc_queue and "pref_ordigno" posted.
  bool accept_drop(const std::string& zguid, std::size_t row);

  // The Notifications box: on stores p_add, off p_none, once the push step has finished
  // without error; with an error the table shows the stored state again.
  void switch_push(const nova::data::ObjectId& account, bool on) override;
  // The push step (the account manager's push operation); replaceable.
  virtual void push_account(std::shared_ptr<VLMAccountShadow> shadow, VLMAccountManager::Completion completion);

 private:
  VLMAccountManager& manager();
  // The listed account of the row, or none.
  std::optional<VLMAccountRef> account_at(std::optional<std::size_t> row);
  void install_drag_and_drop();
  void make_draggable(VLMTableCellView& cell);
  // The zguid of the listed account of the id, or empty.
  std::string zguid_of(const std::any& account_id);
  std::shared_ptr<VLMPrefAccountViewController> self();
};
