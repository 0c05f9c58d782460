// Connects a list monitor to a table. Between the monitor's will-change and did-change it
// collects the insertions, deletions, moves and the updates of rows on screen into one change
// set bound to the identity of the list the owner shows; at did-change it hands a non-empty set
// to the table (OVLTableView::apply_change_set), tells the owner and drops the set. Callbacks
// find their change set by the owner's current identity, newest first; when the owner now shows
// another list, they record and apply nothing.
//
// It observes its monitor from creation to destruction. Main thread only.
#pragma once

#include "Platform/Data/ListMonitor.h"
#include "Toolkit/Table/VLMOVLSingleTableUpdater.h"
#include "Toolkit/Table/VLMOVLTableMonitorUpdaterProtocol.h"

#include <memory>
#include <string>
#include <vector>

class OVLTableView;

// One observed monitor and the section written into the paths it reports.
class VLMOVLUpdaterMonitorDelegate {
 public:
  std::int64_t sectionx = 0;
  std::shared_ptr<nova::data::ListMonitor> monitorx;
  std::weak_ptr<VLMOVLTableMonitorUpdaterProtocol> updater_delegatex;
};

class VLMOVLTableMonitorUpdater : public nova::data::ListMonitorObserver {
 public:
  VLMOVLTableMonitorUpdater(std::string name, std::shared_ptr<OVLTableView> table,
                            std::shared_ptr<nova::data::ListMonitor> monitor, std::int64_t section,
                            std::weak_ptr<VLMOVLTableMonitorUpdaterProtocol> owner);
  ~VLMOVLTableMonitorUpdater() override;
  VLMOVLTableMonitorUpdater(const VLMOVLTableMonitorUpdater&) = delete;
  VLMOVLTableMonitorUpdater& operator=(const VLMOVLTableMonitorUpdater&) = delete;

  std::string name;
  std::shared_ptr<OVLTableView> table_view;
  std::vector<std::shared_ptr<VLMOVLUpdaterMonitorDelegate>> monitors;
  // The open change sets, oldest first.
  std::vector<std::shared_ptr<VLMOVLSingleTableUpdater>> updaters;

  void list_will_change(nova::data::ListMonitor& monitor) override;
  void list_did_change(nova::data::ListMonitor& monitor) override;
  void list_will_refetch(nova::data::ListMonitor&) override {}
  void list_did_refetch(nova::data::ListMonitor& monitor) override;
  void list_did_append(nova::data::ListMonitor& monitor, std::size_t first_new) override;
  void did_insert_object(nova::data::ListMonitor& monitor, nova::data::ObjectId object, std::size_t index) override;
  void did_delete_object(nova::data::ListMonitor& monitor, nova::data::ObjectId object, std::size_t index) override;
  void did_update_object(nova::data::ListMonitor& monitor, nova::data::ObjectId object, std::size_t index) override;
  void did_move_object(nova::data::ListMonitor& monitor, nova::data::ObjectId object, std::size_t from,
                       std::size_t to) override;

  virtual void begin_change_set(VLMOVLUpdaterMonitorDelegate* entry);
  virtual void end_change_set(VLMOVLUpdaterMonitorDelegate* entry);
  // Hands a non-empty change set to the table.
  virtual void flush_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set);
  virtual void record_insert(VLMIndexPath path, nova::data::ObjectId object, VLMOVLUpdaterMonitorDelegate* entry);
  virtual void record_delete(VLMIndexPath path, nova::data::ObjectId object, VLMOVLUpdaterMonitorDelegate* entry);
  virtual void record_move(VLMIndexPath from, VLMIndexPath to, nova::data::ObjectId object,
                           VLMOVLUpdaterMonitorDelegate* entry);
  // Only rows on screen now (before the change set applies) are kept.
  virtual void record_update(VLMIndexPath path, nova::data::ObjectId object, VLMOVLUpdaterMonitorDelegate* entry);

  // The entry of the monitor (by identity), or null.
  VLMOVLUpdaterMonitorDelegate* entry_for_monitor(const nova::data::ListMonitor& monitor) const;
  // The newest change set of the owner's current list, or null.
  std::shared_ptr<VLMOVLSingleTableUpdater> open_change_set(const VLMOVLUpdaterMonitorDelegate& entry) const;
};
