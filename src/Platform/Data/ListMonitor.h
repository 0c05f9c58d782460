// A live, ordered list of the objects of one fetch (entity, predicate, order), kept on the main
// thread. After each commit the monitor works out the commit's effect on the list from the
// objects the commit changed — it reads only those objects again, never the whole list — and
// reports it to its observers on the main queue (see MonitorObserver.h).
//
//   auto monitor = ListMonitor::make(stack, FetchRequest(thread_entity).where(...).order_by("date", false));
//   monitor->add_observer(&table_updater);
//   monitor->objects();   // the ids, in order
//
// Create, use and destroy a monitor on the main thread. Changes made through to-one key paths of
// the predicate or the sort (an edit of a related object) are seen when the listed object itself
// is changed in the same or a later commit.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/MonitorObserver.h"
#include "Platform/Data/Object.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace nova::data {

class Stack;

class ListMonitor {
 public:
  // Fetches the list at once (on the calling, main, thread) and starts following commits.
  static std::shared_ptr<ListMonitor> make(std::shared_ptr<Stack> stack, FetchRequest request);
  ~ListMonitor();
  ListMonitor(const ListMonitor&) = delete;
  ListMonitor& operator=(const ListMonitor&) = delete;

  const FetchRequest& request() const;
  // The listed objects, in order.
  const std::vector<ObjectId>& objects() const;
  std::size_t count() const;
  ObjectId object_at(std::size_t index) const;
  // The index of the object, or count() when it is not listed.
  std::size_t index_of(ObjectId id) const;

  // Reads the rows [first, first + count) of the list (clipped to its end) in one read
  // transaction on the calling (main) thread, with the request's prefetched key paths loaded,
  // and hands them to `body` in list order. Rows deleted since the last change set are left out.
  // The interface reads a window at a time (batch_size rows), never the whole list.
  void read_rows(std::size_t first, std::size_t count, const std::function<void(std::vector<Object>&)>& body) const;

  // Observers are not owned. One removed (even from inside a callback) hears nothing more.
  void add_observer(ListMonitorObserver* observer);
  void remove_observer(ListMonitorObserver* observer);

  // Replaces the fetch (a changed clause) and fetches the list again: list_will_refetch, then
  // list_did_refetch.
  void set_request(FetchRequest request);

  struct State;

 private:
  explicit ListMonitor(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace nova::data
