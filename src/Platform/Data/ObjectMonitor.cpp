#include "Platform/Data/ObjectMonitor.h"

#include "Platform/Data/Stack.h"
#include "Platform/Data/StoreError.h"
#include "Platform/Dispatch/DispatchQueue.h"

#include <algorithm>
#include <vector>

namespace nova::data {

namespace {
void require_object_monitor_main_thread() {
  if (!nova::is_main_thread()) throw StoreError(StoreErrorCode::misuse, "object monitors live on the main thread");
}
}  // namespace

struct ObjectMonitor::State {
  std::shared_ptr<Stack> stack;
  ObjectId id;
  bool deleted = false;
  std::uint64_t commit_observer = 0;
  std::vector<ObjectMonitorObserver*> observers;
  ObjectMonitor* owner = nullptr;

  template <class F>
  void notify(F&& f) {
    const std::vector<ObjectMonitorObserver*> snapshot = observers;
    for (ObjectMonitorObserver* o : snapshot) {
      if (std::find(observers.begin(), observers.end(), o) != observers.end()) f(*o);
    }
  }
};

std::shared_ptr<ObjectMonitor> ObjectMonitor::make(std::shared_ptr<Stack> stack, ObjectId id) {
  require_object_monitor_main_thread();
  auto state = std::make_shared<State>();
  state->stack = std::move(stack);
  state->id = id;
  std::weak_ptr<State> weak = state;
  state->commit_observer = state->stack->add_commit_observer([weak, id](const CommitInfo& info) {
    for (const ChangedObject& c : info.deleted) {
      if (c.id == id) {
        nova::DispatchQueue::main()->async([weak] {
          auto s = weak.lock();
          if (!s || !s->owner || s->deleted) return;
          s->deleted = true;
          s->notify([&](ObjectMonitorObserver& o) { o.object_did_delete(*s->owner); });
        });
        return;
      }
    }
    for (const ChangedObject& c : info.updated) {
      if (c.id == id) {
        nova::DispatchQueue::main()->async([weak, keys = c.keys] {
          auto s = weak.lock();
          if (!s || !s->owner || s->deleted) return;
          s->notify([&](ObjectMonitorObserver& o) { o.object_did_update(*s->owner, keys); });
        });
        return;
      }
    }
  });
  auto monitor = std::shared_ptr<ObjectMonitor>(new ObjectMonitor(state));
  state->owner = monitor.get();
  return monitor;
}

ObjectMonitor::ObjectMonitor(std::shared_ptr<State> state) : state_(std::move(state)) {}

ObjectMonitor::~ObjectMonitor() {
  state_->stack->remove_commit_observer(state_->commit_observer);
  state_->owner = nullptr;
  state_->observers.clear();
}

ObjectId ObjectMonitor::object() const { return state_->id; }
bool ObjectMonitor::is_deleted() const { return state_->deleted; }

void ObjectMonitor::add_observer(ObjectMonitorObserver* observer) {
  require_object_monitor_main_thread();
  auto& list = state_->observers;
  if (observer && std::find(list.begin(), list.end(), observer) == list.end()) list.push_back(observer);
}

void ObjectMonitor::remove_observer(ObjectMonitorObserver* observer) {
  require_object_monitor_main_thread();
  auto& list = state_->observers;
  list.erase(std::remove(list.begin(), list.end(), observer), list.end());
}

}  // namespace nova::data
