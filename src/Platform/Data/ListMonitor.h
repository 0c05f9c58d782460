// A live, ordered list of the objects of one fetch (entity, predicate, order), kept on the main
// thread. After each commit the monitor works out the commit's effect on the list from the
// objects the commit changed — it reads only the rows those changes can reach, never the whole
// list — and reports it to its observers on the main queue (see MonitorObserver.h).
//
//   auto monitor = ListMonitor::make(stack, FetchRequest(thread_entity).where(...).order_by("date", false));
//   monitor->add_observer(&table_updater);
//   monitor->objects();   // the ids, in order
//   monitor->read([&](ListMonitor::Rows& rows) { draw(rows.at(7)); });
//
// A change of a related object on a key path of the predicate or of the sort (the thread of a
// listed row put in the trash, the account of its folder disabled) is reported on the rows that
// reach that object, as if they had changed themselves (MonitorDependencies.h).
//
// The monitor keeps only the ids and the sort keys of its rows; the objects are read when asked
// for, a batch (the request's batch_size) at a time. Create, use and destroy a monitor on the
// main thread.
#pragma once

#include "Platform/Data/FetchRequest.h"
#include "Platform/Data/MonitorObserver.h"
#include "Platform/Data/Object.h"
#include "Platform/Dispatch/Clock.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nova::data {

class Stack;
class Transaction;

class ListMonitor {
 public:
  struct State;

  // Reads the ids and sort keys of the list at once (on the calling, main, thread) and starts
  // following commits.
  static std::shared_ptr<ListMonitor> make(std::shared_ptr<Stack> stack, FetchRequest request);
  // For a list that is fetched again and again (at every keystroke, at every folder change): a
  // fetch (the first one, then each set_request) reads only the first `first_rows` rows at once
  // (one past them, to know whether there are more) and the rest once `pause` has gone by
  // without another fetch. Until then count() and objects() hold the first rows alone and
  // complete() is false. When the rest is read the observers hear list_did_append if the rows
  // read first are still the list's first rows (commits may have changed them meanwhile), else
  // a refetch.
  static std::shared_ptr<ListMonitor> make(std::shared_ptr<Stack> stack, FetchRequest request, std::size_t first_rows,
                                           Duration pause);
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

  // The listed rows as objects of one read transaction (valid only inside the body of read()).
  class Rows {
   public:
    std::size_t count() const;
    // The object of row `index` (below count()), or a null handle when it has been deleted
    // since the last change set. The first row asked for of a batch — the rows from a multiple
    // of the request's batch_size to the next one, or the whole list when it has none — loads
    // the whole batch, with the request's prefetched key paths.
    Object at(std::size_t index);
    Transaction& transaction() const { return transaction_; }

   private:
    friend class ListMonitor;
    Rows(const State& state, Transaction& transaction) : state_(state), transaction_(transaction) {}
    const std::vector<Object>& batch(std::size_t number);

    const State& state_;
    Transaction& transaction_;
    std::unordered_map<std::size_t, std::vector<Object>> batches_;
  };
  // Runs `body` in one read transaction on the calling (main) thread.
  void read(const std::function<void(Rows&)>& body) const;
  // The rows [first, first + count) of the list (clipped to its end) in list order, rows deleted
  // since the last change set left out.
  void read_rows(std::size_t first, std::size_t count, const std::function<void(std::vector<Object>&)>& body) const;

  // Observers are not owned. One removed (even from inside a callback) hears nothing more.
  void add_observer(ListMonitorObserver* observer);
  void remove_observer(ListMonitorObserver* observer);

  // Replaces the fetch (a changed clause) and fetches the list again: list_will_refetch, then
  // list_did_refetch.
  void set_request(FetchRequest request);

  // False while only the first rows of the list are held.
  bool complete() const;
  // How many monitors of the process hold only the first rows of their list, the rest still to
  // be read (the start-up report measures once there are none).
  static int lists_with_rest_to_read();

 private:
  explicit ListMonitor(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace nova::data
