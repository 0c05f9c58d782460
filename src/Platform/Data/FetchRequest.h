// What to fetch: an entity, a predicate, the order, a window (limit, offset), the to-one or
// to-many key paths whose objects are loaded together with the results, and the batch size a
// list monitor reads its rows by.
#pragma once

#include "Platform/Data/Model.h"
#include "Platform/Data/Predicate.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nova::data {

namespace detail {
struct CompiledQuery;
}

struct SortKey {
  std::string key_path;
  bool ascending = true;
};

class FetchRequest {
 public:
  explicit FetchRequest(const Entity& entity) : entity_(&entity) {}
  explicit FetchRequest(std::string entity_name) : entity_name_(std::move(entity_name)) {}
  FetchRequest(const FetchRequest& other) { *this = other; }
  FetchRequest& operator=(const FetchRequest& other) {
    entity_ = other.entity_;
    entity_name_ = other.entity_name_;
    predicate_ = other.predicate_;
    sort_ = other.sort_;
    limit_ = other.limit_;
    offset_ = other.offset_;
    include_subentities_ = other.include_subentities_;
    prefetch_ = other.prefetch_;
    batch_size_ = other.batch_size_;
    compiled_.store(other.compiled_.load());
    return *this;
  }

  // ANDs the predicate with the ones given before.
  FetchRequest& where(const Predicate& predicate) {
    compiled_.store(nullptr);
    predicate_ = predicate_ ? (*predicate_ && predicate) : predicate;
    return *this;
  }
  FetchRequest& order_by(std::string key_path, bool ascending = true) {
    compiled_.store(nullptr);
    sort_.push_back({std::move(key_path), ascending});
    return *this;
  }
  FetchRequest& limit(std::size_t n) {
    compiled_.store(nullptr);
    limit_ = n;
    return *this;
  }
  FetchRequest& offset(std::size_t n) {
    compiled_.store(nullptr);
    offset_ = n;
    return *this;
  }
  // Whether objects of sub-entities are fetched too (they are unless told otherwise).
  FetchRequest& include_subentities(bool include) {
    compiled_.store(nullptr);
    include_subentities_ = include;
    return *this;
  }
  // Loads the objects along a key path ("message.from", "thread.messages") with the results.
  FetchRequest& prefetch(std::string key_path) {
    compiled_.store(nullptr);
    prefetch_.push_back(std::move(key_path));
    return *this;
  }

  // How many objects a list monitor loads at a time as its rows are read (0: all of them at
  // once). It does not change what a fetch returns.
  FetchRequest& batch_size(std::size_t n) {
    batch_size_ = n;
    return *this;
  }

  const Entity* entity() const { return entity_; }
  const std::string& entity_name() const { return entity_ ? entity_->name() : entity_name_; }
  const std::optional<Predicate>& predicate() const { return predicate_; }
  const std::vector<SortKey>& sort() const { return sort_; }
  std::optional<std::size_t> limit_value() const { return limit_; }
  std::optional<std::size_t> offset_value() const { return offset_; }
  bool includes_subentities() const { return include_subentities_; }
  const std::vector<std::string>& prefetches() const { return prefetch_; }
  std::size_t batch_size_value() const { return batch_size_; }

  // The engine's compiled form of the request, kept while the request stays unchanged (so a
  // request that is fetched again and again is compiled once).
  std::shared_ptr<const detail::CompiledQuery> compiled() const { return compiled_.load(); }
  void keep_compiled(std::shared_ptr<const detail::CompiledQuery> q) const { compiled_.store(std::move(q)); }

 private:
  const Entity* entity_ = nullptr;
  std::string entity_name_;
  std::optional<Predicate> predicate_;
  std::vector<SortKey> sort_;
  std::optional<std::size_t> limit_;
  std::optional<std::size_t> offset_;
  bool include_subentities_ = true;
  std::vector<std::string> prefetch_;
  std::size_t batch_size_ = 0;
  mutable std::atomic<std::shared_ptr<const detail::CompiledQuery>> compiled_;
};

}  // namespace nova::data
