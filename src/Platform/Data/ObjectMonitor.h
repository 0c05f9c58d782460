// Follows one stored object: after each commit that updated it, its observers hear
// object_did_update with the keys that changed; after the commit that deleted it,
// object_did_delete, and nothing more. Callbacks come on the main queue; create, use and destroy
// a monitor on the main thread.
#pragma once

#include "Platform/Data/CommitInfo.h"
#include "Platform/Data/Object.h"

#include <memory>

namespace nova::data {

class Stack;
class ObjectMonitor;

class ObjectMonitorObserver {
 public:
  virtual ~ObjectMonitorObserver() = default;
  virtual void object_did_update(ObjectMonitor&, const PropertyMask& /*changed_keys*/) {}
  virtual void object_did_delete(ObjectMonitor&) {}
};

class ObjectMonitor {
 public:
  static std::shared_ptr<ObjectMonitor> make(std::shared_ptr<Stack> stack, ObjectId id);
  ~ObjectMonitor();
  ObjectMonitor(const ObjectMonitor&) = delete;
  ObjectMonitor& operator=(const ObjectMonitor&) = delete;

  ObjectId object() const;
  bool is_deleted() const;

  // Observers are not owned. One removed (even from inside a callback) hears nothing more.
  void add_observer(ObjectMonitorObserver* observer);
  void remove_observer(ObjectMonitorObserver* observer);

  struct State;

 private:
  explicit ObjectMonitor(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

}  // namespace nova::data
