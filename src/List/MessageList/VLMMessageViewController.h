// The middle pane of the main window: the threads of the folder selected in the sidebar (or of
// the current search), newest first, one 100-point row per VLMThreadSort of a list monitor. It
// turns the table's selection into the account manager's selected threads (which the viewer
// renders), marks the threads the user selects read as "pref_mark_as_read" says, refetches when
// the selected folder or the search changes, and drops change sets computed for another folder
// (updater_identifier). The banners, the "No Messages" background, swipes and row commands are
// hooks (show_sync_view … did_scroll) that their own code fills.
//
// The executable makes one with std::make_shared, shows view() as the list pane (the view loads
// and builds the layers on first use), and calls start_list once after the account manager
// exists. Main thread only.
#pragma once

#include "Accounts/Manager/VLMAccountManagerEventProtocol.h"
#include "Shell/Interfaces/VLMMessageSelectionDirection.h"
#include "Core/Network/VLMReachability.h"
#include "List/EmptyFolder/OVLEmptyViewController.h"
#include "List/LoadMore/VLMLoadMore.h"
#include "List/MessageList/OVLMessageTableCellView.h"
#include "List/MessageList/OVLMessageTableCellViewProtocol.h"
#include "List/MessageList/OVLSendingViewController.h"
#include "List/MessageList/OVLSyncingViewController.h"
#include "List/MessageList/VLMMessageListServices.h"
#include "List/MessageList/VLMMessageRowLook.h"
#include "List/Roller/VLMMacTableRoller.h"
#include "List/Roller/VLMMacTableRollerProtocol.h"
#include "Shell/Interfaces/VLMSearchFieldViewControllerProtocol.h"
#include "Platform/Data/MonitorObserver.h"
#include "Platform/Dispatch/NotificationCenter.h"
#include "Sync/Cycle/XCycleProtocolEventProtocol.h"
#include "Toolkit/Layer/OVLNoConnectionViewController.h"
#include "Toolkit/Table/VLMOVLTableViewController.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class VLMMessageViewController : public VLMOVLTableViewController,
                                 public VLMAccountManagerEventProtocol,
                                 public XCycleProtocolEventProtocol,
                                 public VLMReachabilityProtocol,
                                 public VLMSearchFieldViewControllerProtocol,
                                 public VLMMacTableRollerProtocol,
                                 public OVLMessageTableCellViewProtocol,
                                 public OVLEmptyViewControllerProtocol,
                                 public nova::data::ListMonitorObserver {
 public:
  static constexpr double list_row_height = 100;
  static constexpr double pull_to_refresh_height = 60;
  // A fetch of the list reads its first rows at once (some screens' worth) and the rest a moment
  // later, so that a long folder's first screen need not wait for all of its rows.
  static constexpr std::size_t first_rows = 300;
  static constexpr std::chrono::milliseconds rest_after{250};
  // The delays of "pref_mark_as_read" 1, 2 and 3.
  static constexpr std::chrono::milliseconds mark_as_read_delays[3] = {std::chrono::milliseconds(500),
                                                                       std::chrono::milliseconds(1000),
                                                                       std::chrono::milliseconds(3000)};

  VLMMessageViewController();
  explicit VLMMessageViewController(VLMMessageListServices services);
  ~VLMMessageViewController() override;

  // ---- Fields ----
  std::shared_ptr<VLMMacTableRoller> table_icon_roller;
  std::int64_t last_message_selected_row = -1;
  VLMFolderRef last_folder;
  std::shared_ptr<const VLMMultipleRefreshInfo> refresh_info;
  bool inbox_zero = false;
  bool is_inbox = false;
  message_selection_direction last_message_selection_direction = message_selection_direction::down;
  VLMSearchInfoRef last_search_info;
  bool is_searching = false;
  const std::string empty_view_top = "empty_view_top";
  const double empty_view_h = 30.0;
  const std::string sending_view_bottom = "sending_view_bottom";
  const double sending_view_h = 30.0;
  const std::string sync_view_bottom = "sync_view_bottom";
  const double sync_view_h = 60.0;
  const std::string no_connection_view_bottom = "no_connection_view_bottom";
  const double no_connection_view_h = 60.0;
  std::shared_ptr<OVLEmptyViewController> empty_controller;
  std::shared_ptr<OVLSyncingViewController> syncing_controller = std::make_shared<OVLSyncingViewController>();
  std::shared_ptr<OVLSendingViewController> sending_controller;
  std::shared_ptr<OVLNoConnectionViewController> noconnection_controller =
      std::make_shared<OVLNoConnectionViewController>();
  // The load more at the list's end, with the list's refresh cycle, account manager and stack;
  // each scroll hands it last_folder and last_search_info.
  std::shared_ptr<VLMLoadMore> load_more_trigger;
  // Made on first use.
  const std::shared_ptr<OVLView>& pull_to_refresh_view();
  const std::shared_ptr<OVLView>& message_sfondo_view();

  // ---- Steps ----
  void build_layers() override;
  void start_list() override;
  std::shared_ptr<nova::data::ListMonitor> make_monitor() override;
  // The fetch of the list for the account manager's selection and last_search_info; no rows
  // without a selected account or folder.
  nova::data::FetchRequest list_request();
  // Refetches the monitor with a freshly built request (the updater then reloads the table).
  void refetch_list();
  virtual void reload_list();
  void reload_table() override { reload_list(); }
  // last_folder's path + "_" + its account's mail, as read at the last reload_list.
  const std::string& updater_identifier() const { return updater_identifier_; }
  std::optional<std::string> monitor_updater_guid() override { return updater_identifier_; }
  void monitor_updater_did_change(VLMOVLTableMonitorUpdater& updater) override;
  // No row has been selected since the last reload, and the table has rows.
  bool first_row_wanted();
  void apply_appearance() override;
  // The appearance's reload shows the same rows: the selected threads (those the viewer shows)
  // stay selected, with the same anchor; threads no longer listed leave the selection, and the
  // account manager's listeners hear of a selection that changed.
  void reload_for_appearance() override;
  virtual void apply_background();
  virtual void focus_list();
  virtual void select_next_message();
  virtual void mark_as_read(const VLMThreadRefs& threads);
  virtual void mark_as_read_later(const VLMThreadRefs& threads, std::chrono::milliseconds delay);
  virtual void mark_as_read_if_still_selected(const VLMThreadRefs& threads);
  virtual void open_draft_row(std::int64_t row);
  // ---- The banners and the background ----
  // The four banners' root layers over the table, hidden; the background's label.
  virtual void build_banners();
  // apply_sync_view on the main queue at once to show, 2 seconds later to hide.
  virtual void show_sync_view(bool show, bool loading_more);
  virtual void apply_sync_view(bool show, bool loading_more);
  // Whether the running refresh (refresh_info) concerns last_folder: shows or hides the banner.
  virtual void update_sync_view();
  // The empty-folder bar shows in the Trash and Spam folders, hides elsewhere.
  virtual void update_empty_view();
  // Sets the sending banner's send and places it; hops to the main queue when called elsewhere.
  virtual void show_sending_view(bool show, std::shared_ptr<VLMActionShadow> shadow);
  // Shows the no-connection banner unless the network is reachable again; hides it.
  virtual void show_no_connection_view(bool show);
  virtual void update_inbox_zero_background();
  virtual void show_inbox_zero_background();
  virtual void start_send_delay_mail(const nova::Notification& notification);
  virtual void start_sending_mail(const nova::Notification& notification);
  virtual void end_sending_mail(const nova::Notification& notification);
  // The offset of a banner's position constraint; its layer is laid out at once.
  void place_banner(OVLViewController& banner, const std::string& identifier, double offset);
  // The offset a banner's position constraint has now (none when not built).
  std::optional<double> banner_offset(OVLViewController& banner, const std::string& identifier) const;

  // ---- Row commands: swipes, removal and drop-in animations, load more, pull to refresh ----
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(OVLTableView& table,
                                                                 const std::vector<std::shared_ptr<OVLRowView>>& rows) override;
  std::uint8_t swipe_end_mode(OVLTableView& table, const std::shared_ptr<OVLRowView>& row, bool toward_left) override;
  void did_swipe_row(OVLTableView& table, const std::vector<std::shared_ptr<OVLRowView>>& rows, bool toward_left) override;
  std::shared_ptr<VLMOVLTableAnimation> animation_for_row(OVLTableView& table, const std::shared_ptr<OVLRowView>& row,
                                                          const std::shared_ptr<VLMOVLTableSwipeActions>& actions) override;
  void did_layout_rows(OVLTableView& table, const std::vector<std::shared_ptr<OVLRowView>>& rows) override;
  void did_scroll(OVLTableView& table, scroll_source source, bool finished, double x, double y) override;
  void did_scroll_other(OVLTableView& table) override;
  // A load-more refresh of the selected folder once the user has scrolled near the list's end
  // (load_more_trigger decides).
  virtual void load_more(double scroll_y);
  // A refresh of the selected folder while the refresh cycle runs.
  virtual void refresh_current();

  // ---- Account manager, refresh cycle, reachability, search box ----
  void account_manager_did_change(const VLMAccountRef& account, const VLMFolderRef& folder,
                                  const VLMThreadRefs& threads, account_manager_change kind, bool reveal) override;
  void refresh_event(const std::shared_ptr<const VLMMultipleRefreshInfo>& info, bool started) override;
  // The no-connection banner follows 2 seconds later.
  void reachability_changed(bool reachable) override;
  void search_field_did_start_search() override { is_searching = true; }
  void search_field_did_end_search() override { is_searching = false; }
  void search_field_did_change_search_info(const VLMSearchInfoRef& search_info) override;
  // The empty-folder bar's button: the folder is emptied at once.
  void empty_folder(const VLMFolderRef& folder) override;

  // ---- Table delegate ----
  void did_change_selection(OVLTableView& table, std::int64_t row, bool selected, bool by_user) override;
  // The list widget's accessible label and description: the row just selected (`row`, when it
  // is selected) or else the first selected row; the list's title without a selection.
  void announce_selection(OVLTableView& table, std::int64_t row);
  void did_select_all(OVLTableView& table, const std::vector<std::int64_t>& rows, bool selected, bool by_user) override;
  void did_press_row(OVLTableView& table, std::int64_t row, const OVLEvent* event) override;
  std::shared_ptr<Gio::MenuModel> menu_for_row(OVLTableView& table, std::int64_t row, const OVLEvent& event) override;
  std::shared_ptr<OVLCellView> new_cell_view(OVLTableView& table) override;
  // The layer behind a row's cell that a swipe uncovers.
  std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView& table) override;

  // ---- Cells and the icon roller ----
  bool list_is_inbox() const override { return is_inbox; }
  bool list_is_searching() const override { return is_searching; }
  std::shared_ptr<const VLMMessageRowLook> row_look(const OVLMessageTableCellView& cell) override;
  std::shared_ptr<const VLMMessageRowLook> previous_thread_sort(const OVLMessageTableCellView& cell) override;
  std::shared_ptr<const VLMMessageRowLook> next_thread_sort(const OVLMessageTableCellView& cell) override;
  bool show_icons() override;
  void run_cell_action(vlm_action_type type, const VLMShadowRef<VLMThread>& thread) override;
  void request_icon(const std::optional<VLMIconSender>& sender, const std::shared_ptr<OVLMessageTableCellView>& cell) override;
  VLMMessageRowLook::Date now() override;
  nova::NotificationCenter& notification_center() override { return *services_.notifications; }
  std::vector<std::shared_ptr<VLMMacTableCellRollerProtocol>> visible_roller_cells() override;
  // The look of list row `row` (read with its batch of rows when not known yet); none past the
  // list's end or for an object that is not a sort row.
  std::shared_ptr<const VLMMessageRowLook> look_at(std::int64_t row);
  std::shared_ptr<const VLMMessageRowLook> look_of(nova::data::ObjectId object);
  virtual void setup_icon_roller();

  // ---- The monitor (the looks are read again after every change) ----
  void list_will_change(nova::data::ListMonitor&) override { looks_.clear(); }
  void list_did_change(nova::data::ListMonitor&) override {}
  void list_will_refetch(nova::data::ListMonitor&) override { looks_.clear(); }
  void list_did_refetch(nova::data::ListMonitor&) override {}

  VLMAccountManager& account_manager() const { return *services_.account_manager; }
  const VLMMessageListServices& services() const { return services_; }

 private:
  // The threads of the selected rows when every selected row is a sort row, else none.
  std::optional<VLMThreadRefs> selected_threads(const OVLTableView& table);
  // The folder type of `folder` as stored, none when it is gone.
  std::optional<std::int16_t> folder_type_of(const VLMFolderRef& folder);
  // The threads of the rows' sort rows, in row order (rows without one are left out).
  std::vector<VLMThreadRef> threads_of_rows(const std::vector<std::shared_ptr<OVLRowView>>& rows);
  // The pull-to-refresh view's backdrop and its "Refresh" label.
  static void build_pull_to_refresh(OVLView& view);
  void add_banner(OVLViewController& banner, const char* name, double height, const std::string& identifier,
                  bool at_top, double hidden_offset);
  // Every account-manager listener hears of the current selection.
  void notify_listeners(account_manager_change kind, bool reveal);
  bool threads_in_unread(const VLMThreadRefs& threads);
  void select_row_of_thread(const VLMThreadRef& thread, const VLMFolderRef& folder);
  // The stored sort rows of the threads, each with its folder, read at once (none for a thread
  // that is gone, nothing when the store cannot be read).
  struct ThreadSortRow {
    nova::data::ObjectId sort;
    nova::data::ObjectId folder;
  };
  std::vector<ThreadSortRow> sort_rows_of_threads(const VLMThreadRefs& threads);
  void observe_notifications();
  void on_preference_reload();
  template <class F>
  auto read_store(F&& body);

  VLMMessageListServices services_;
  std::shared_ptr<OVLView> pull_to_refresh_view_;
  std::shared_ptr<OVLView> message_sfondo_view_;
  std::string updater_identifier_ = "_";
  std::unordered_map<nova::data::ObjectId, std::shared_ptr<const VLMMessageRowLook>, nova::data::ObjectIdHash> looks_;
  std::shared_ptr<nova::data::ListMonitor> observed_monitor_;
  std::vector<nova::ObserverToken> observations_;
};
