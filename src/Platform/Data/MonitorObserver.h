// What a list monitor tells its observers, always on the main queue. For one commit they hear
// list_will_change, then every deletion (at the row's old index), every insertion (at its new
// index), every update (at its old index) and every move (old index, new index), then
// list_did_change. Applying the deletions and the removed ends of the moves to the previous list
// (from the highest index down), then the insertions and the arriving ends of the moves (from the
// lowest index up), gives the new list. A refetch is announced by list_will_refetch and
// list_did_refetch with no per-row calls in between. The rest of a list read in part at first
// (ListMonitor::make with first rows) arrives with list_did_append: the rows from
// `first_new` on are new, those before it are as they were.
#pragma once

#include "Platform/Data/Object.h"

#include <cstddef>

namespace nova::data {

class ListMonitor;

class ListMonitorObserver {
 public:
  virtual ~ListMonitorObserver() = default;
  virtual void list_will_change(ListMonitor&) {}
  virtual void list_did_change(ListMonitor&) {}
  virtual void list_will_refetch(ListMonitor&) {}
  virtual void list_did_refetch(ListMonitor&) {}
  virtual void list_did_append(ListMonitor&, std::size_t /*first_new*/) {}
  virtual void did_delete_object(ListMonitor&, ObjectId, std::size_t /*old_index*/) {}
  virtual void did_insert_object(ListMonitor&, ObjectId, std::size_t /*new_index*/) {}
  virtual void did_update_object(ListMonitor&, ObjectId, std::size_t /*old_index*/) {}
  virtual void did_move_object(ListMonitor&, ObjectId, std::size_t /*old_index*/, std::size_t /*new_index*/) {}
};

}  // namespace nova::data
