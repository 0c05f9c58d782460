#include "Platform/Data/ListMonitor.h"

#include "Platform/Data/Internal/ListMonitorState.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

namespace nova::data {

namespace {

void require_list_monitor_main_thread() {
  if (!nova::is_main_thread()) throw StoreError(StoreErrorCode::misuse, "list monitors live on the main thread");
}

// Monitors whose rest is scheduled: set and cleared with `rest`, on the main thread.
std::atomic<int> rests_to_read{0};

void require_whole_list(const FetchRequest& request) {
  if (request.limit_value() || request.offset_value()) {
    throw StoreError(StoreErrorCode::misuse, "a list monitor follows a whole list, not a window of it");
  }
}

}  // namespace

// ---- State -------------------------------------------------------------------------------------

void ListMonitor::State::configure() {
  entity = request.entity() ? request.entity() : &stack->model().entity_ref(request.entity_name());
  order = monitor::RowOrder(request.sort());
  auto next = std::make_shared<Filter>();
  next->entity = entity;
  next->subentities = request.includes_subentities();
  next->dependencies = monitor::dependencies_of(*entity, request);
  std::lock_guard lock(filter_mutex);
  filter = std::move(next);
}

std::vector<ObjectId> ListMonitor::State::read_ids(std::optional<std::size_t> limit, monitor::KeyCells& keys) const {
  FetchRequest r = request;
  if (limit) r.limit(*limit);
  // The rest of a list read in two steps, longer than its first rows, is counted first: its ids
  // and keys are then read into vectors of their size (read growing, they would pass through
  // ones of twice that, and a copy).
  const bool long_list = !limit && first_rows > 0;
  std::vector<ObjectId> read = stack->perform_read(
      [&](Transaction& t) { return t.fetch_ids(r, &keys, long_list ? t.count(r) : limit.value_or(0)); });
  read.shrink_to_fit();  // a long list should not keep the slack of its growth
  keys.shrink_to_fit();
  return read;
}

void ListMonitor::State::fetch_first() {
  cancel_rest();
  monitor::KeyCells new_keys(order.width());
  ids = read_ids(first_rows ? std::optional<std::size_t>(first_rows + 1) : std::nullopt, new_keys);
  keys = std::move(new_keys);
  if (first_rows == 0 || ids.size() <= first_rows) return;
  std::weak_ptr<State> weak = weak_from_this();
  const std::uint64_t number = ++rest_number;
  // A read already handed to the main queue cannot be withdrawn: it checks that it is still
  // the current one.
  rest = nova::DispatchQueue::main()->after(rest_pause, [weak, number] {
    if (auto s = weak.lock(); s && s->owner && s->rest && s->rest_number == number) s->fetch_rest();
  });
  ++rests_to_read;
}

void ListMonitor::State::fetch_rest() {
  if (rest) --rests_to_read;
  rest.reset();
  monitor::KeyCells new_keys(order.width());
  std::vector<ObjectId> whole = read_ids(std::nullopt, new_keys);
  const std::size_t held = ids.size();
  if (whole.size() >= held && std::equal(ids.begin(), ids.end(), whole.begin())) {
    ids = std::move(whole);
    keys = std::move(new_keys);
    if (ids.size() > held) notify([&](ListMonitorObserver& o) { o.list_did_append(*owner, held); });
    return;
  }
  // Commits have changed the first rows since they were read: the list is told anew.
  notify([&](ListMonitorObserver& o) { o.list_will_refetch(*owner); });
  ids = std::move(whole);
  keys = std::move(new_keys);
  notify([&](ListMonitorObserver& o) { o.list_did_refetch(*owner); });
}

void ListMonitor::State::cancel_rest() {
  if (rest) {
    rest->cancel();
    --rests_to_read;
  }
  rest.reset();
}

ListMonitor::State::Pending ListMonitor::State::collect(const CommitInfo& info) const {
  Pending pending;
  {
    std::lock_guard lock(filter_mutex);
    pending.filter = filter;
  }
  const Filter& f = *pending.filter;
  pending.related.resize(f.dependencies.size());
  // A new related object is reached only through a link set in the same commit, whose holder
  // is followed already.
  auto look_at = [&](const ChangedObject& c, bool inserted, bool deleted) {
    if (f.lists(c)) {
      pending.touched.push_back(c.id);
      if (deleted) pending.deleted.insert(c.id.row);
    }
    for (std::size_t d = 0; d < f.dependencies.size() && !inserted; ++d) {
      if (f.dependencies[d].follows(c, deleted)) pending.related[d].push_back(c.id);
    }
  };
  for (const ChangedObject& c : info.inserted) look_at(c, true, false);
  for (const ChangedObject& c : info.updated) look_at(c, false, false);
  for (const ChangedObject& c : info.deleted) look_at(c, false, true);
  return pending;
}

// ---- ListMonitor -------------------------------------------------------------------------------

std::shared_ptr<ListMonitor> ListMonitor::make(std::shared_ptr<Stack> stack, FetchRequest request) {
  return make(std::move(stack), std::move(request), 0, Duration::zero());
}

std::shared_ptr<ListMonitor> ListMonitor::make(std::shared_ptr<Stack> stack, FetchRequest request, std::size_t first_rows,
                                               Duration pause) {
  require_list_monitor_main_thread();
  require_whole_list(request);
  auto state = std::make_shared<State>(std::move(request));
  state->stack = std::move(stack);
  state->first_rows = first_rows;
  state->rest_pause = pause;
  state->configure();
  std::weak_ptr<State> weak = state;
  state->commit_observer = state->stack->add_commit_observer([weak](const CommitInfo& info) {
    auto strong = weak.lock();
    if (!strong) return;
    auto pending = std::make_shared<State::Pending>(strong->collect(info));
    if (pending->empty()) return;
    nova::DispatchQueue::main()->async([weak, pending] {
      if (auto s = weak.lock(); s && s->owner) s->apply(*pending);
    });
  });
  auto monitor = std::shared_ptr<ListMonitor>(new ListMonitor(state));
  state->owner = monitor.get();
  state->fetch_first();
  return monitor;
}

ListMonitor::ListMonitor(std::shared_ptr<State> state) : state_(std::move(state)) {}

ListMonitor::~ListMonitor() {
  state_->cancel_rest();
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

// ---- Reading rows ------------------------------------------------------------------------------

std::size_t ListMonitor::Rows::count() const { return state_.ids.size(); }

Object ListMonitor::Rows::at(std::size_t index) {
  if (index >= state_.ids.size()) throw std::out_of_range("a list monitor row past the end of the list");
  const std::size_t size = state_.request.batch_size_value();
  if (size == 0) return batch(0)[index];
  return batch(index / size)[index % size];
}

const std::vector<Object>& ListMonitor::Rows::batch(std::size_t number) {
  if (auto it = batches_.find(number); it != batches_.end()) return it->second;
  const auto& ids = state_.ids;
  const std::size_t size = state_.request.batch_size_value() ? state_.request.batch_size_value() : ids.size();
  const std::size_t first = number * size;
  const std::size_t end = std::min(ids.size(), first + size);
  std::vector<Object> rows(end - first);
  std::unordered_map<std::int64_t, std::size_t> position;
  for (std::size_t i = first; i < end; ++i) position.emplace(ids[i].row, i - first);
  const auto begin = ids.begin() + static_cast<std::ptrdiff_t>(first);
  State::in_chunks(begin, begin + static_cast<std::ptrdiff_t>(end - first), [&](std::vector<Argument> wanted) {
    FetchRequest r(*state_.entity);
    r.where(Key::self().in(std::move(wanted)));
    r.include_subentities(state_.request.includes_subentities());
    for (const std::string& path : state_.request.prefetches()) r.prefetch(path);
    for (Object& o : transaction_.fetch(r)) rows[position.at(o.id().row)] = std::move(o);
  });
  return batches_.emplace(number, std::move(rows)).first->second;
}

void ListMonitor::read(const std::function<void(Rows&)>& body) const {
  require_list_monitor_main_thread();
  state_->stack->perform_read([&](Transaction& t) {
    Rows rows(*state_, t);
    body(rows);
  });
}

void ListMonitor::read_rows(std::size_t first, std::size_t count,
                            const std::function<void(std::vector<Object>&)>& body) const {
  read([&](Rows& rows) {
    std::vector<Object> window;
    const std::size_t end = first < rows.count() ? first + std::min(count, rows.count() - first) : first;
    for (std::size_t i = first; i < end; ++i) {
      if (Object o = rows.at(i)) window.push_back(std::move(o));
    }
    body(window);
  });
}

// ---- Observers and clauses ---------------------------------------------------------------------

void ListMonitor::add_observer(ListMonitorObserver* observer) {
  require_list_monitor_main_thread();
  auto& list = state_->observers;
  if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ListMonitor::remove_observer(ListMonitorObserver* observer) {
  require_list_monitor_main_thread();
  auto& list = state_->observers;
  list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

void ListMonitor::set_request(FetchRequest request) {
  require_list_monitor_main_thread();
  require_whole_list(request);
  state_->notify([&](ListMonitorObserver& o) { o.list_will_refetch(*this); });
  state_->request = std::move(request);
  state_->configure();
  state_->fetch_first();
  state_->notify([&](ListMonitorObserver& o) { o.list_did_refetch(*this); });
}

bool ListMonitor::complete() const { return !state_->rest; }

int ListMonitor::lists_with_rest_to_read() { return rests_to_read.load(); }

}  // namespace nova::data
