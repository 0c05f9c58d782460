// A thread-safe memory cache from keys to values that keeps at most `count_limit` entries and
// evicts the least recently used one beyond that (0: no limit). Reading an entry counts as
// using it. Values are copied out, so hold shared pointers for large values.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

template <class Key, class Value, class Hash = std::hash<Key>>
class VLMCache {
 public:
  explicit VLMCache(size_t count_limit = 0) : count_limit_(count_limit) {}

  std::optional<Value> object_for_key(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return std::nullopt;
    entries_.splice(entries_.begin(), entries_, found->second);
    return found->second->second;
  }

  // Stores the value under the key (replacing an earlier one) as the most recently used entry.
  void set_object(const Key& key, Value value) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found != index_.end()) {
      found->second->second = std::move(value);
      entries_.splice(entries_.begin(), entries_, found->second);
    } else {
      entries_.emplace_front(key, std::move(value));
      index_.emplace(key, entries_.begin());
    }
    evict_beyond_limit();
  }

  void remove_object_for_key(const Key& key) {
    std::lock_guard lock(mutex_);
    auto found = index_.find(key);
    if (found == index_.end()) return;
    entries_.erase(found->second);
    index_.erase(found);
  }

  void remove_all_objects() {
    std::lock_guard lock(mutex_);
    index_.clear();
    entries_.clear();
  }

  // A smaller limit evicts the least recently used entries at once.
  void set_count_limit(size_t limit) {
    std::lock_guard lock(mutex_);
    count_limit_ = limit;
    evict_beyond_limit();
  }
  size_t count_limit() const {
    std::lock_guard lock(mutex_);
    return count_limit_;
  }
  size_t count() const {
    std::lock_guard lock(mutex_);
    return index_.size();
  }

 private:
  void evict_beyond_limit() {
    while (count_limit_ != 0 && index_.size() > count_limit_) {
      index_.erase(entries_.back().first);
      entries_.pop_back();
    }
  }

  using Entries = std::list<std::pair<Key, Value>>;
  mutable std::mutex mutex_;
  size_t count_limit_;
  Entries entries_;  // most recently used first
  std::unordered_map<Key, typename Entries::iterator, Hash> index_;
};
