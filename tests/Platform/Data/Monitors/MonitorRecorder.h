// Records what a list monitor reports and replays a change set onto the list it had before.
#pragma once

#include "Platform/Data/ListMonitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace nova::data {
inline void PrintTo(const ObjectId& id, std::ostream* os) {
  *os << (id.table ? id.table->name : std::string("?")) << "#" << id.row;
}
}  // namespace nova::data

namespace nova::data::test {

struct MonitorEvent {
  enum Kind { will_change, deleted, inserted, updated, moved, did_change, will_refetch, did_refetch, appended } kind;
  ObjectId id;
  std::size_t from = 0;
  std::size_t to = 0;
};

class MonitorRecorder : public ListMonitorObserver {
 public:
  std::vector<MonitorEvent> events;

  void list_will_change(ListMonitor&) override { events.push_back({MonitorEvent::will_change, {}}); }
  void list_did_change(ListMonitor&) override { events.push_back({MonitorEvent::did_change, {}}); }
  void list_will_refetch(ListMonitor&) override { events.push_back({MonitorEvent::will_refetch, {}}); }
  void list_did_refetch(ListMonitor&) override { events.push_back({MonitorEvent::did_refetch, {}}); }
  void list_did_append(ListMonitor&, std::size_t first_new) override {
    events.push_back({MonitorEvent::appended, {}, 0, first_new});
  }
  void did_delete_object(ListMonitor&, ObjectId id, std::size_t i) override { events.push_back({MonitorEvent::deleted, id, i}); }
  void did_insert_object(ListMonitor&, ObjectId id, std::size_t i) override {
    events.push_back({MonitorEvent::inserted, id, 0, i});
  }
  void did_update_object(ListMonitor&, ObjectId id, std::size_t i) override { events.push_back({MonitorEvent::updated, id, i}); }
  void did_move_object(ListMonitor&, ObjectId id, std::size_t from, std::size_t to) override {
    events.push_back({MonitorEvent::moved, id, from, to});
  }
};

// Checks that the events form change sets in the documented order (will-change, deletions,
// insertions, updates, moves, did-change) and applies them to `list`, checking that every old
// index names the object reported with it.
inline void apply_change_sets(const std::vector<MonitorEvent>& events, std::vector<ObjectId>& list) {
  std::size_t i = 0;
  while (i < events.size()) {
    ASSERT_EQ(events[i].kind, MonitorEvent::will_change) << "a change set opens with will-change";
    ++i;
    int phase = MonitorEvent::deleted;
    std::vector<std::size_t> removed;
    std::vector<std::pair<std::size_t, ObjectId>> added;
    for (; i < events.size() && events[i].kind != MonitorEvent::did_change; ++i) {
      const MonitorEvent& e = events[i];
      ASSERT_GE(static_cast<int>(e.kind), phase) << "callbacks out of order at event " << i;
      ASSERT_LE(static_cast<int>(e.kind), static_cast<int>(MonitorEvent::moved)) << "unexpected callback inside a change set";
      phase = e.kind;
      if (e.kind != MonitorEvent::inserted) {
        ASSERT_LT(e.from, list.size());
        ASSERT_EQ(list[e.from], e.id) << "old index " << e.from << " does not name the reported object";
      }
      if (e.kind == MonitorEvent::deleted || e.kind == MonitorEvent::moved) removed.push_back(e.from);
      if (e.kind == MonitorEvent::inserted || e.kind == MonitorEvent::moved) added.emplace_back(e.to, e.id);
    }
    ASSERT_LT(i, events.size()) << "a change set without did-change";
    ++i;
    std::sort(removed.rbegin(), removed.rend());
    ASSERT_EQ(std::adjacent_find(removed.begin(), removed.end()), removed.end()) << "a row removed twice";
    for (std::size_t r : removed) list.erase(list.begin() + static_cast<std::ptrdiff_t>(r));
    std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, id] : added) {
      ASSERT_LE(at, list.size());
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), id);
    }
  }
}

}  // namespace nova::data::test
