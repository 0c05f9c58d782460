#include "Platform/Dispatch/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace nova {

struct ObserverToken::Registry {
  struct Entry {
    std::uint64_t id;
    std::string name;
    std::shared_ptr<DispatchQueue> queue;
    std::shared_ptr<const NotificationCenter::Observer> observer;
    const void* object;
    std::shared_ptr<std::atomic<bool>> active;
  };

  mutable std::mutex mutex;
  std::vector<Entry> entries;
  std::uint64_t last_id = 0;

  void remove(std::uint64_t id) {
    std::shared_ptr<std::atomic<bool>> active;
    {
      std::lock_guard lock(mutex);
      auto it = std::find_if(entries.begin(), entries.end(), [id](const Entry& e) { return e.id == id; });
      if (it == entries.end()) return;
      active = std::move(it->active);
      entries.erase(it);
    }
    active->store(false);
  }
};

ObserverToken::ObserverToken(ObserverToken&& other) noexcept
    : registry_(std::move(other.registry_)), id_(std::exchange(other.id_, 0)) {}

ObserverToken& ObserverToken::operator=(ObserverToken&& other) noexcept {
  if (this != &other) {
    reset();
    registry_ = std::move(other.registry_);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void ObserverToken::reset() {
  if (id_ == 0) return;
  if (auto registry = registry_.lock()) registry->remove(id_);
  id_ = 0;
  registry_.reset();
}

NotificationCenter::NotificationCenter() : registry_(std::make_shared<ObserverToken::Registry>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::default_center() {
  static auto* center = new NotificationCenter();  // leaked: observers may outlive main()
  return *center;
}

ObserverToken NotificationCenter::add_observer(std::string name, std::shared_ptr<DispatchQueue> queue,
                                               Observer observer, const void* object) {
  std::lock_guard lock(registry_->mutex);
  std::uint64_t id = ++registry_->last_id;
  registry_->entries.push_back({id, std::move(name), std::move(queue),
                                std::make_shared<const Observer>(std::move(observer)), object,
                                std::make_shared<std::atomic<bool>>(true)});
  return ObserverToken(registry_, id);
}

void NotificationCenter::post(const Notification& notification) {
  std::vector<ObserverToken::Registry::Entry> matching;
  {
    std::lock_guard lock(registry_->mutex);
    for (const auto& entry : registry_->entries) {
      if (!entry.name.empty() && entry.name != notification.name) continue;
      if (entry.object && entry.object != notification.object) continue;
      matching.push_back(entry);
    }
  }
  std::shared_ptr<const Notification> shared;
  for (const auto& entry : matching) {
    if (!entry.queue) {
      if (entry.active->load() && *entry.observer) (*entry.observer)(notification);
      continue;
    }
    if (!shared) shared = std::make_shared<const Notification>(notification);
    entry.queue->async([active = entry.active, observer = entry.observer, shared] {
      if (active->load() && *observer) (*observer)(*shared);
    });
  }
}

void NotificationCenter::post(std::string name, UserInfo user_info, const void* object) {
  post(Notification{std::move(name), object, std::move(user_info)});
}

std::size_t NotificationCenter::observer_count() const {
  std::lock_guard lock(registry_->mutex);
  return registry_->entries.size();
}

}  // namespace nova
