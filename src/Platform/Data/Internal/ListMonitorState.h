// The inside of a list monitor: its rows (ids and sort keys), its observers, and what it looks
// for in each commit.
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/ListMonitor.h"
#include "Platform/Data/MonitorDependencies.h"
#include "Platform/Data/MonitorKeys.h"
#include "Platform/Data/Predicate.h"
#include "Platform/Data/Stack.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_set>
#include <vector>

namespace nova::data {

struct ListMonitor::State : std::enable_shared_from_this<ListMonitor::State> {
  // What the commit observer (on the committing thread) looks for; set_request replaces it.
  struct Filter {
    const Entity* entity = nullptr;
    bool subentities = true;
    std::vector<monitor::Dependency> dependencies;

    // True for an object of the listed entity.
    bool lists(const ChangedObject& changed) const {
      if (!changed.entity || changed.id.table != entity->table()) return false;
      return subentities ? changed.entity->is_kind_of(*entity) : changed.entity == entity;
    }
  };

  // What one commit changed that can change the list.
  struct Pending {
    std::shared_ptr<const Filter> filter;
    std::vector<ObjectId> touched;              // objects of the listed entity, inserted, updated or deleted
    std::unordered_set<std::int64_t> deleted;   // the deleted ones among them
    std::vector<std::vector<ObjectId>> related;  // per dependency of the filter: the changed objects it follows

    bool empty() const {
      return touched.empty() && std::all_of(related.begin(), related.end(), [](const auto& r) { return r.empty(); });
    }
  };

  std::shared_ptr<Stack> stack;
  FetchRequest request;
  const Entity* entity = nullptr;
  monitor::RowOrder order{{}};
  std::vector<ObjectId> ids;
  monitor::KeyCells keys;  // a row of order.width() cells per id
  std::vector<ListMonitorObserver*> observers;
  std::uint64_t commit_observer = 0;
  // Reading the first rows at once and the rest after a pause (0: the whole list at once).
  std::size_t first_rows = 0;
  Duration rest_pause{};
  std::shared_ptr<ScheduledWork> rest;  // the read of the rest, while only the first rows are held
  std::uint64_t rest_number = 0;        // which scheduled read is the current one
  ListMonitor* owner = nullptr;

  mutable std::mutex filter_mutex;
  std::shared_ptr<const Filter> filter;

  explicit State(FetchRequest r) : request(std::move(r)) {}

  // Takes the entity, the order and the filter from the request.
  void configure();
  // The ids of the list (or of its first `limit` rows), their sort keys into `keys`.
  std::vector<ObjectId> read_ids(std::optional<std::size_t> limit, monitor::KeyCells& keys) const;
  // Reads the ids and sort keys of the list's first rows, and schedules the read of the rest
  // when there are more; the whole list when the monitor reads it whole.
  void fetch_first();
  // Reads the rest of a list held in part and reports it.
  void fetch_rest();
  void cancel_rest();
  // On the committing thread: what of the commit concerns the list.
  Pending collect(const CommitInfo& info) const;
  // On the main thread: brings the list up to date with a commit and reports the change set.
  void apply(const Pending& pending);

  // Ids per statement when objects are looked up by id.
  static constexpr std::size_t lookup_chunk = 1024;
  // Calls `f` with the ids [begin, end) as predicate arguments, at most lookup_chunk at a time.
  template <class It, class F>
  static void in_chunks(It begin, It end, F&& f) {
    while (begin != end) {
      const auto n = std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(lookup_chunk), end - begin);
      f(std::vector<Argument>(begin, begin + n));
      begin += n;
    }
  }

  // Calls `f` on every observer still registered when its turn comes.
  template <class F>
  void notify(F&& f) {
    const std::vector<ListMonitorObserver*> snapshot = observers;
    for (ListMonitorObserver* o : snapshot) {
      if (std::find(observers.begin(), observers.end(), o) != observers.end()) f(*o);
    }
  }
};

}  // namespace nova::data
