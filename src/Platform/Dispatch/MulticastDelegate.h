// A list of listeners held weakly: a listener that goes away drops out by itself. Calls reach
// every living listener synchronously, on the calling thread, in the order they were added.
//
//   nova::MulticastDelegate<VLMAccountManagerEventProtocol> listeners;
//   listeners.add(controller);                        // a shared_ptr; kept as a weak_ptr
//   listeners.invoke([&](auto& l) { l.account_manager_did_change(...); });
//
// Safe to use from several threads; a listener may add listeners while it is called
// (the change counts from the next call on). A listener leaves by going away.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace nova {

template <class Listener>
class MulticastDelegate {
 public:
  // Adding a listener twice keeps one entry.
  void add(const std::shared_ptr<Listener>& listener) {
    if (!listener) return;
    std::lock_guard lock(mutex_);
    prune_locked();
    for (const auto& weak : listeners_) {
      if (weak.lock() == listener) return;
    }
    listeners_.push_back(listener);
  }

  template <class F>
  void invoke(F&& call) const {
    std::vector<std::shared_ptr<Listener>> alive;
    {
      std::lock_guard lock(mutex_);
      alive.reserve(listeners_.size());
      for (const auto& weak : listeners_) {
        if (auto strong = weak.lock()) alive.push_back(std::move(strong));
      }
    }
    for (const auto& listener : alive) call(*listener);
  }

  // The number of listeners still alive.
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                  [](const std::weak_ptr<Listener>& weak) { return !weak.expired(); }));
  }

 private:
  void prune_locked() {
    std::erase_if(listeners_, [](const std::weak_ptr<Listener>& weak) { return weak.expired(); });
  }

  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

}  // namespace nova
