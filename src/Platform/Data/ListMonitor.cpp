#include "Platform/Data/ListMonitor.h"

#include "Platform/Data/MonitorKeys.h"
#include "Platform/Data/Predicate.h"
#include "Platform/Data/Stack.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace nova::data {

namespace {
void require_main_thread() {
  if (!nova::is_main_thread()) throw StoreError(StoreErrorCode::misuse, "list monitors live on the main thread");
}
}  // namespace

struct ListMonitor::State : std::enable_shared_from_this<ListMonitor::State> {
  std::shared_ptr<Stack> stack;
  FetchRequest request;
  const Entity* entity = nullptr;
  monitor::RowOrder order{{}};
  std::vector<ObjectId> ids;
  std::vector<Value> keys;  // order.width() cells per row
  std::vector<ListMonitorObserver*> observers;
  std::uint64_t commit_observer = 0;
  ListMonitor* owner = nullptr;

  explicit State(FetchRequest r) : request(std::move(r)) {}

  // What the commit observer (on the committing thread) filters by; set_request changes it.
  mutable std::mutex filter_mutex;
  const Entity* filter_entity = nullptr;
  bool filter_subentities = true;

  bool wants(const ChangedObject& changed) const {
    std::lock_guard lock(filter_mutex);
    if (!changed.entity || changed.id.table != filter_entity->table()) return false;
    return filter_subentities ? changed.entity->is_kind_of(*filter_entity) : changed.entity == filter_entity;
  }

  void configure() {
    entity = request.entity() ? request.entity() : &stack->model().entity_ref(request.entity_name());
    order = monitor::RowOrder(request.sort());
    std::lock_guard lock(filter_mutex);
    filter_entity = entity;
    filter_subentities = request.includes_subentities();
  }

  void fetch_all() {
    std::vector<ObjectId> new_ids;
    std::vector<Value> new_keys;
    stack->perform_read([&](Transaction& t) {
      for (const Object& o : t.fetch(request)) {
        new_ids.push_back(o.id());
        order.read(o, new_keys);
      }
    });
    new_ids.shrink_to_fit();  // a long list should not keep the slack of its growth
    new_keys.shrink_to_fit();
    ids = std::move(new_ids);
    keys = std::move(new_keys);
  }

  // Calls `f` on every observer still registered when its turn comes.
  template <class F>
  void notify(F&& f) {
    const std::vector<ListMonitorObserver*> snapshot = observers;
    for (ListMonitorObserver* o : snapshot) {
      if (std::find(observers.begin(), observers.end(), o) != observers.end()) f(*o);
    }
  }

  void apply(const std::vector<ObjectId>& touched, const std::unordered_set<std::int64_t>& deleted);
};

namespace {

struct Member {
  ObjectId id;
  std::size_t key_offset;  // into the members' key cells
};

struct Change {
  ObjectId id;
  std::size_t from;
  std::size_t to;
};

}  // namespace

void ListMonitor::State::apply(const std::vector<ObjectId>& touched, const std::unordered_set<std::int64_t>& deleted) {
  const std::size_t width = order.width();
  // Which of the touched objects belong to the list now, with their sort keys.
  std::vector<ObjectId> to_read;
  for (const ObjectId& id : touched) {
    if (!deleted.count(id.row)) to_read.push_back(id);
  }
  std::vector<Member> members;
  std::vector<Value> member_keys;
  if (!to_read.empty()) {
    stack->perform_read([&](Transaction& t) {
      // One lookup per object, by id: an IN list beside the list's own predicate can make SQLite
      // walk the list's index (it takes an equality on an indexed column for a few rows).
      FetchRequest r(*entity);
      if (request.predicate()) r.where(*request.predicate());
      r.include_subentities(request.includes_subentities());
      for (const ObjectId& id : to_read) {
        FetchRequest one = r;
        one.where(Key::self() == id);
        if (Object o = t.fetch_one(one)) {
          members.push_back({o.id(), member_keys.size()});
          order.read(o, member_keys);
        }
      }
    });
  }
  auto member_before = [&](const Member& a, const Member& b) {
    return order.before(member_keys.data() + a.key_offset, a.id.row, member_keys.data() + b.key_offset, b.id.row);
  };
  std::sort(members.begin(), members.end(), member_before);

  std::unordered_set<std::int64_t> touched_rows;
  for (const ObjectId& id : touched) touched_rows.insert(id.row);
  std::unordered_map<std::int64_t, std::size_t> member_rank;
  for (std::size_t i = 0; i < members.size(); ++i) member_rank.emplace(members[i].id.row, i);

  // The touched rows of the old list, in old order, and how many untouched rows precede each.
  struct OldTouched {
    ObjectId id;
    std::size_t old_index;
    std::size_t untouched_before;
  };
  std::vector<OldTouched> old_touched;
  std::vector<ObjectId> kept_ids;
  std::vector<Value> kept_keys;
  kept_ids.reserve(ids.size());
  kept_keys.reserve(keys.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (touched_rows.count(ids[i].row)) old_touched.push_back({ids[i], i, i - old_touched.size()});
  }
  if (old_touched.empty() && members.empty()) return;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (touched_rows.count(ids[i].row)) continue;
    kept_ids.push_back(ids[i]);
    for (std::size_t c = 0; c < width; ++c) kept_keys.push_back(std::move(keys[i * width + c]));
  }

  // Where each member lands among the untouched rows, and its index in the new list.
  std::vector<std::size_t> gap(members.size());
  std::vector<std::size_t> new_index(members.size());
  for (std::size_t m = 0; m < members.size(); ++m) {
    const Value* mk = member_keys.data() + members[m].key_offset;
    std::size_t lo = 0, hi = kept_ids.size();
    while (lo < hi) {
      const std::size_t mid = (lo + hi) / 2;
      if (order.before(kept_keys.data() + mid * width, kept_ids[mid].row, mk, members[m].id.row)) lo = mid + 1;
      else hi = mid;
    }
    gap[m] = lo;
    new_index[m] = lo + m;
  }

  // A touched row that stays in its gap between the same untouched rows, after every earlier
  // staying row of that gap, is an update; one that has to go elsewhere is a move.
  std::vector<Change> deletions, updates, moves, insertions;
  std::unordered_set<std::int64_t> listed_before;
  std::size_t current_gap = static_cast<std::size_t>(-1);
  std::size_t last_staying = 0;
  bool have_staying = false;
  for (const OldTouched& t : old_touched) {
    listed_before.insert(t.id.row);
    auto rank = member_rank.find(t.id.row);
    if (rank == member_rank.end()) {
      deletions.push_back({t.id, t.old_index, 0});
      continue;
    }
    const std::size_t m = rank->second;
    if (t.untouched_before != current_gap) {
      current_gap = t.untouched_before;
      have_staying = false;
    }
    if (gap[m] == t.untouched_before && (!have_staying || new_index[m] > last_staying)) {
      updates.push_back({t.id, t.old_index, new_index[m]});
      last_staying = new_index[m];
      have_staying = true;
    } else {
      moves.push_back({t.id, t.old_index, new_index[m]});
    }
  }
  for (std::size_t m = 0; m < members.size(); ++m) {
    if (!listed_before.count(members[m].id.row)) insertions.push_back({members[m].id, 0, new_index[m]});
  }
  std::sort(insertions.begin(), insertions.end(), [](const Change& a, const Change& b) { return a.to < b.to; });

  // The new list: the untouched rows merged with the members.
  std::vector<ObjectId> new_ids;
  std::vector<Value> new_keys;
  new_ids.reserve(kept_ids.size() + members.size());
  new_keys.reserve(kept_keys.size() + member_keys.size());
  std::size_t next_kept = 0;
  for (std::size_t m = 0; m <= members.size(); ++m) {
    const std::size_t until = m < members.size() ? gap[m] : kept_ids.size();
    for (; next_kept < until; ++next_kept) {
      new_ids.push_back(kept_ids[next_kept]);
      for (std::size_t c = 0; c < width; ++c) new_keys.push_back(std::move(kept_keys[next_kept * width + c]));
    }
    if (m < members.size()) {
      new_ids.push_back(members[m].id);
      for (std::size_t c = 0; c < width; ++c) new_keys.push_back(std::move(member_keys[members[m].key_offset + c]));
    }
  }
  ids = std::move(new_ids);
  keys = std::move(new_keys);

  if (deletions.empty() && insertions.empty() && updates.empty() && moves.empty()) return;
  ListMonitor& self = *owner;
  notify([&](ListMonitorObserver& o) { o.list_will_change(self); });
  for (const Change& c : deletions) notify([&](ListMonitorObserver& o) { o.did_delete_object(self, c.id, c.from); });
  for (const Change& c : insertions) notify([&](ListMonitorObserver& o) { o.did_insert_object(self, c.id, c.to); });
  for (const Change& c : updates) notify([&](ListMonitorObserver& o) { o.did_update_object(self, c.id, c.from); });
  for (const Change& c : moves) notify([&](ListMonitorObserver& o) { o.did_move_object(self, c.id, c.from, c.to); });
  notify([&](ListMonitorObserver& o) { o.list_did_change(self); });
}

std::shared_ptr<ListMonitor> ListMonitor::make(std::shared_ptr<Stack> stack, FetchRequest request) {
  require_main_thread();
  if (request.limit_value() || request.offset_value()) {
    throw StoreError(StoreErrorCode::misuse, "a list monitor follows a whole list, not a window of it");
  }
  auto state = std::make_shared<State>(std::move(request));
  state->stack = std::move(stack);
  state->configure();
  state->fetch_all();
  std::weak_ptr<State> weak = state;
  state->commit_observer = state->stack->add_commit_observer([weak](const CommitInfo& info) {
    auto strong = weak.lock();
    if (!strong) return;
    auto touched = std::make_shared<std::vector<ObjectId>>();
    auto deleted = std::make_shared<std::unordered_set<std::int64_t>>();
    for (const auto* list : {&info.inserted, &info.updated}) {
      for (const ChangedObject& c : *list) {
        if (strong->wants(c)) touched->push_back(c.id);
      }
    }
    for (const ChangedObject& c : info.deleted) {
      if (strong->wants(c)) {
        touched->push_back(c.id);
        deleted->insert(c.id.row);
      }
    }
    if (touched->empty()) return;
    nova::DispatchQueue::main()->async([weak, touched, deleted] {
      if (auto s = weak.lock(); s && s->owner) s->apply(*touched, *deleted);
    });
  });
  auto monitor = std::shared_ptr<ListMonitor>(new ListMonitor(state));
  state->owner = monitor.get();
  return monitor;
}

ListMonitor::ListMonitor(std::shared_ptr<State> state) : state_(std::move(state)) {}

ListMonitor::~ListMonitor() {
  state_->stack->remove_commit_observer(state_->commit_observer);
  state_->owner = nullptr;
  state_->observers.clear();
}

const FetchRequest& ListMonitor::request() const { return state_->request; }
const std::vector<ObjectId>& ListMonitor::objects() const { return state_->ids; }
std::size_t ListMonitor::count() const { return state_->ids.size(); }
ObjectId ListMonitor::object_at(std::size_t index) const { return state_->ids.at(index); }

std::size_t ListMonitor::index_of(ObjectId id) const {
  const auto& ids = state_->ids;
  return static_cast<std::size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

void ListMonitor::read_rows(std::size_t first, std::size_t count,
                            const std::function<void(std::vector<Object>&)>& body) const {
  require_main_thread();
  const auto& ids = state_->ids;
  if (first >= ids.size() || count == 0) {
    std::vector<Object> none;
    body(none);
    return;
  }
  const std::size_t end = std::min(ids.size(), first + std::min<std::size_t>(count, 30000));
  std::vector<Argument> wanted;
  std::unordered_map<std::int64_t, std::size_t> position;
  for (std::size_t i = first; i < end; ++i) {
    wanted.emplace_back(ids[i]);
    position.emplace(ids[i].row, i - first);
  }
  FetchRequest r(*state_->entity);
  r.where(Key::self().in(std::move(wanted)));
  r.include_subentities(state_->request.includes_subentities());
  for (const std::string& path : state_->request.prefetches()) r.prefetch(path);
  state_->stack->perform_read([&](Transaction& t) {
    std::vector<Object> fetched = t.fetch(r);
    std::sort(fetched.begin(), fetched.end(),
              [&](const Object& a, const Object& b) { return position[a.id().row] < position[b.id().row]; });
    body(fetched);
  });
}

void ListMonitor::add_observer(ListMonitorObserver* observer) {
  require_main_thread();
  auto& list = state_->observers;
  if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ListMonitor::remove_observer(ListMonitorObserver* observer) {
  require_main_thread();
  auto& list = state_->observers;
  list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void ListMonitor::set_request(FetchRequest request) {
  require_main_thread();
  if (request.limit_value() || request.offset_value()) {
    throw StoreError(StoreErrorCode::misuse, "a list monitor follows a whole list, not a window of it");
  }
  state_->notify([&](ListMonitorObserver& o) { o.list_will_refetch(*this); });
  state_->request = std::move(request);
  state_->configure();
  state_->fetch_all();
  state_->notify([&](ListMonitorObserver& o) { o.list_did_refetch(*this); });
}

}  // namespace nova::data
