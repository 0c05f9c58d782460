#include "Toolkit/Table/VLMOVLTableMonitorUpdater.h"

#include "Core/Utilities/VLMCollections.h"
#include "Platform/Data/Uuid.h"
#include "Toolkit/Table/OVLTableView.h"

#include <algorithm>

using nova::data::ListMonitor;
using nova::data::ObjectId;

namespace {

std::optional<std::string> identity_of(const VLMOVLUpdaterMonitorDelegate& entry) {
  auto owner = entry.updater_delegatex.lock();
  if (!owner) return std::nullopt;
  return owner->monitor_updater_guid();
}

VLMIndexPath in_section(const VLMOVLUpdaterMonitorDelegate& entry, std::size_t item) {
  return {entry.sectionx, static_cast<std::int64_t>(item)};
}

}  // namespace

VLMOVLTableMonitorUpdater::VLMOVLTableMonitorUpdater(std::string name_, std::shared_ptr<OVLTableView> table,
                                                     std::shared_ptr<ListMonitor> monitor, std::int64_t section,
                                                     std::weak_ptr<VLMOVLTableMonitorUpdaterProtocol> owner)
    : name(std::move(name_)), table_view(std::move(table)) {
  auto entry = std::make_shared<VLMOVLUpdaterMonitorDelegate>();
  entry->sectionx = section;
  entry->monitorx = std::move(monitor);
  entry->updater_delegatex = std::move(owner);
  monitors.push_back(entry);
  if (entry->monitorx) entry->monitorx->add_observer(this);
}

VLMOVLTableMonitorUpdater::~VLMOVLTableMonitorUpdater() {
  for (const auto& entry : monitors) {
    if (entry->monitorx) entry->monitorx->remove_observer(this);
  }
}

VLMOVLUpdaterMonitorDelegate* VLMOVLTableMonitorUpdater::entry_for_monitor(const ListMonitor& monitor) const {
  for (const auto& entry : monitors) {
    if (entry->monitorx.get() == &monitor) return entry.get();
  }
  return nullptr;
}

std::shared_ptr<VLMOVLSingleTableUpdater> VLMOVLTableMonitorUpdater::open_change_set(
    const VLMOVLUpdaterMonitorDelegate& entry) const {
  const auto identity = identity_of(entry);
  for (auto it = updaters.rbegin(); it != updaters.rend(); ++it) {
    if ((*it)->guid == identity) return *it;
  }
  return nullptr;
}

// ---- Monitor callbacks --------------------------------------------------------------------------

void VLMOVLTableMonitorUpdater::list_will_change(ListMonitor& monitor) { begin_change_set(entry_for_monitor(monitor)); }

void VLMOVLTableMonitorUpdater::list_did_change(ListMonitor& monitor) { end_change_set(entry_for_monitor(monitor)); }

void VLMOVLTableMonitorUpdater::list_did_refetch(ListMonitor& monitor) {
  auto* entry = entry_for_monitor(monitor);
  if (!entry) return;
  if (auto owner = entry->updater_delegatex.lock()) owner->monitor_updater_did_refetch(*this);
}

void VLMOVLTableMonitorUpdater::list_did_append(ListMonitor& monitor, std::size_t) {
  auto* entry = entry_for_monitor(monitor);
  if (!entry) return;
  if (auto owner = entry->updater_delegatex.lock()) owner->monitor_updater_did_append(*this);
}

void VLMOVLTableMonitorUpdater::did_insert_object(ListMonitor& monitor, ObjectId object, std::size_t index) {
  auto* entry = entry_for_monitor(monitor);
  if (entry) record_insert(in_section(*entry, index), object, entry);
}

void VLMOVLTableMonitorUpdater::did_delete_object(ListMonitor& monitor, ObjectId object, std::size_t index) {
  auto* entry = entry_for_monitor(monitor);
  if (entry) record_delete(in_section(*entry, index), object, entry);
}

void VLMOVLTableMonitorUpdater::did_update_object(ListMonitor& monitor, ObjectId object, std::size_t index) {
  auto* entry = entry_for_monitor(monitor);
  if (entry) record_update(in_section(*entry, index), object, entry);
}

void VLMOVLTableMonitorUpdater::did_move_object(ListMonitor& monitor, ObjectId object, std::size_t from,
                                                std::size_t to) {
  auto* entry = entry_for_monitor(monitor);
  if (entry) record_move(in_section(*entry, from), in_section(*entry, to), object, entry);
}

// ---- Change sets --------------------------------------------------------------------------------

void VLMOVLTableMonitorUpdater::begin_change_set(VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  auto change_set = std::make_shared<VLMOVLSingleTableUpdater>();
  auto owner = entry->updater_delegatex.lock();
  change_set->guid = owner ? owner->monitor_updater_guid() : nova::data::uuid_text(nova::data::new_uuid());
  change_set->section = entry->sectionx;
  updaters.push_back(change_set);
  if (owner) owner->monitor_updater_will_change(*this);
}

void VLMOVLTableMonitorUpdater::end_change_set(VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  auto change_set = open_change_set(*entry);
  if (!change_set) return;
  flush_change_set(change_set);
  if (auto owner = entry->updater_delegatex.lock()) owner->monitor_updater_did_change(*this);
  remove_object(updaters, change_set);
}

void VLMOVLTableMonitorUpdater::flush_change_set(const std::shared_ptr<VLMOVLSingleTableUpdater>& change_set) {
  if (change_set->empty() || !table_view) return;
  table_view->apply_change_set(change_set);
}

void VLMOVLTableMonitorUpdater::record_insert(VLMIndexPath path, ObjectId object, VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  if (auto change_set = open_change_set(*entry)) change_set->to_insert.push_back({object, path, std::nullopt});
}

void VLMOVLTableMonitorUpdater::record_delete(VLMIndexPath path, ObjectId object, VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  if (auto change_set = open_change_set(*entry)) change_set->to_delete.push_back({object, path, std::nullopt});
}

void VLMOVLTableMonitorUpdater::record_move(VLMIndexPath from, VLMIndexPath to, ObjectId object,
                                            VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  if (auto change_set = open_change_set(*entry)) change_set->to_move.push_back({object, from, to});
}

void VLMOVLTableMonitorUpdater::record_update(VLMIndexPath path, ObjectId object, VLMOVLUpdaterMonitorDelegate* entry) {
  if (!entry) return;
  auto change_set = open_change_set(*entry);
  if (!change_set || !table_view) return;
  // The band is contiguous: the row is on screen when it lies between its ends.
  const auto on_screen = table_view->visible_row_indexes(0);
  if (on_screen.empty() || path.item < on_screen.front() || path.item > on_screen.back()) return;
  change_set->to_reload.push_back({object, path, std::nullopt});
}
