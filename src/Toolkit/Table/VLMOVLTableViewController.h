// A screen that is one layer table fed by one list monitor: row i shows object i of the monitor's
// list. The controller owns the table, the monitor and the monitor updater that turns the
// monitor's change reports into animated row changes; it is the table's delegate and the
// updater's owner, and answers every question with a neutral default that a concrete list
// overrides. Every appearance change reloads the table (on a later turn of the main queue).
//
// The base identity of the shown list is new at every question, so the base applies no change
// set: a concrete controller answers monitor_updater_guid with a text that stays the same while
// it shows one list. Make it with std::make_shared. Main thread only.
#pragma once

#include "Platform/Data/ListMonitor.h"
#include "Toolkit/Layer/OVLNSViewController.h"
#include "Toolkit/Table/OVLTableView.h"
#include "Toolkit/Table/VLMOVLTableMonitorUpdater.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class VLMOVLTableAnimation;

class VLMOVLTableViewController : public OVLNSViewController,
                                  public OVLTableViewProtocol,
                                  public VLMOVLTableMonitorUpdaterProtocol {
 public:
  // Rows of the table this controller makes.
  static constexpr double table_row_height = 60;

  // Puts the table into the host layer (which must exist): its host, scale and appearance.
  virtual void build_layers();
  // A new monitor and updater, this controller as the table's delegate, then reload_table.
  virtual void start_list();
  // Made on first use: named "table", following the host layer's size, rows of 60.
  virtual const std::shared_ptr<OVLTableView>& table_view();
  // The monitor's objects in its order (empty without a monitor); the reference stays valid until
  // the monitor changes or is replaced.
  virtual const std::vector<nova::data::ObjectId>& all_objects();
  virtual void reload_table();
  // A layer from the table's pool with object r of the list, or with no object past its end.
  std::shared_ptr<OVLRowView> row_view_for_row(OVLTableView& table, std::int64_t row) override;
  std::shared_ptr<OVLCellView> new_cell_view(OVLTableView&) override { return nullptr; }
  std::shared_ptr<OVLRowActionView> new_row_action_view(OVLTableView&) override { return nullptr; }
  void did_change_selection(OVLTableView&, std::int64_t, bool, bool) override {}
  void did_select_all(OVLTableView&, const std::vector<std::int64_t>&, bool, bool) override {}
  void did_layout_rows(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>&) override {}
  void did_swipe_row(OVLTableView&, const std::vector<std::shared_ptr<OVLRowView>>&, bool) override {}
  // 2 for every row.
  std::uint8_t swipe_end_mode(OVLTableView&, const std::shared_ptr<OVLRowView>&, bool) override { return 2; }
  void did_scroll(OVLTableView&, scroll_source, bool, double, double) override {}
  void did_scroll_other(OVLTableView&) override {}
  void did_press_row(OVLTableView&, std::int64_t, const OVLEvent*) override {}
  // The defaults: the row slides out.
  std::shared_ptr<VLMOVLTableAnimation> animation_for_row(OVLTableView&, const std::shared_ptr<OVLRowView>&,
                                                          const std::shared_ptr<VLMOVLTableSwipeActions>&) override;
  // No look for either side.
  std::shared_ptr<VLMOVLTableSwipeActions> swipe_actions_for_row(OVLTableView&,
                                                                 const std::vector<std::shared_ptr<OVLRowView>>&) override;
  std::shared_ptr<Gio::MenuModel> menu_for_row(OVLTableView&, std::int64_t, const OVLEvent&) override { return nullptr; }
  virtual const std::shared_ptr<VLMOVLTableMonitorUpdater>& monitor_updater() const { return monitor_updater_; }
  // The base has no list to show (no entity of its own): none. Concrete controllers make theirs.
  virtual std::shared_ptr<nova::data::ListMonitor> make_monitor() { return nullptr; }
  // Made with make_monitor on first use.
  virtual const std::shared_ptr<nova::data::ListMonitor>& monitor();
  // A fresh upper-case UUID text at every call.
  std::optional<std::string> monitor_updater_guid() override;
  void monitor_updater_did_change(VLMOVLTableMonitorUpdater&) override {}

  // Fixed answers.
  void did_right_click_row(OVLTableView&, std::int64_t, const OVLEvent&) final {}
  bool should_select_row(OVLTableView&, std::int64_t, bool) final { return true; }
  std::shared_ptr<OVLRowView> new_row_view(OVLTableView&) final { return OVLView::make<OVLRowView>(); }
  std::int64_t number_of_rows(OVLTableView&) final { return static_cast<std::int64_t>(all_objects().size()); }
  void monitor_updater_will_change(VLMOVLTableMonitorUpdater&) final {}
  void monitor_updater_did_refetch(VLMOVLTableMonitorUpdater&) override { reload_table(); }
  void monitor_updater_did_append(VLMOVLTableMonitorUpdater&) override;

  // Queues reload_for_appearance on the main queue.
  void apply_appearance() override;
  // The reload an appearance change asks for: the table's reload_data (its selection emptied,
  // back to the top). A list whose selection others follow keeps it across this reload.
  virtual void reload_for_appearance();
  // The start of the controller.
  void start() override;

 protected:
  // The base, then build_layers.
  void view_did_load() override;

 private:
  std::shared_ptr<OVLTableView> table_view_;
  std::shared_ptr<VLMOVLTableMonitorUpdater> monitor_updater_;
  std::shared_ptr<nova::data::ListMonitor> monitor_;
};
