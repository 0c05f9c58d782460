// The owner of a monitor updater: it names the list it shows (the identity must stay the same
// while one list is shown and change when another is) and hears of change sets and refetches.
#pragma once

#include <optional>
#include <string>

class VLMOVLTableMonitorUpdater;

class VLMOVLTableMonitorUpdaterProtocol {
 public:
  virtual ~VLMOVLTableMonitorUpdaterProtocol() = default;
  virtual std::optional<std::string> monitor_updater_guid() = 0;
  // A change set was opened.
  virtual void monitor_updater_will_change(VLMOVLTableMonitorUpdater&) {}
  // A change set was handed to the table (or was empty), before it is dropped.
  virtual void monitor_updater_did_change(VLMOVLTableMonitorUpdater&) {}
  // The monitor fetched its whole list again.
  virtual void monitor_updater_did_refetch(VLMOVLTableMonitorUpdater&) {}
  // The rest of a list the monitor read first rows first came after them.
  virtual void monitor_updater_did_append(VLMOVLTableMonitorUpdater&) {}
};
