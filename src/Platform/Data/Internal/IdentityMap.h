// The identity map of one table inside a transaction: row id → object state, an open-addressing
// table (ids are positive, 0 marks a free slot), and the storage of the states themselves in
// chunks that never move.
#pragma once

#include "Platform/Data/Internal/ObjectState.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace nova::data::detail {

class IdentityMap {
 public:
  ObjectState* find(std::int64_t id) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = hash(id) & mask_;; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id == id) return slot.state;
      if (slot.id == 0) return nullptr;
    }
  }
  // The slot for `id`: its state, or a null state in a slot now reserved for it.
  ObjectState*& find_or_reserve(std::int64_t id) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    for (size_t i = hash(id) & mask_;; i = (i + 1) & mask_) {
      Slot& slot = slots_[i];
      if (slot.id == id) return slot.state;
      if (slot.id == 0) {
        slot.id = id;
        ++count_;
        return slot.state;
      }
    }
  }

 private:
  struct Slot {
    std::int64_t id = 0;
    ObjectState* state = nullptr;
  };
  static size_t hash(std::int64_t id) { return static_cast<size_t>(static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL >> 17); }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const Slot& s : old) {
      if (s.id != 0) find_or_reserve(s.id) = s.state;
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

// Object states in chunks of 64, built only as they are handed out; addresses stay valid for
// the transaction's life.
class StatePool {
 public:
  StatePool() = default;
  StatePool(const StatePool&) = delete;
  StatePool& operator=(const StatePool&) = delete;
  ~StatePool() {
    for (size_t c = 0; c < chunks_.size(); ++c) {
      const size_t n = c + 1 == chunks_.size() ? used_ : chunk_size;
      for (size_t i = 0; i < n; ++i) std::destroy_at(at(c, i));
    }
  }
  ObjectState& make() {
    if (chunks_.empty() || used_ == chunk_size) {
      chunks_.push_back(std::unique_ptr<Storage[]>(new Storage[chunk_size]));  // raw bytes: no zeroing
      used_ = 0;
    }
    return *std::construct_at(at(chunks_.size() - 1, used_++));
  }
  // How many states were handed out, and the i-th of them in the order they were.
  size_t size() const { return chunks_.empty() ? 0 : (chunks_.size() - 1) * chunk_size + used_; }
  ObjectState* at(size_t i) { return at(i / chunk_size, i % chunk_size); }

 private:
  static constexpr size_t chunk_size = 64;
  struct Storage {
    alignas(ObjectState) unsigned char bytes[sizeof(ObjectState)];
  };
  ObjectState* at(size_t chunk, size_t i) { return reinterpret_cast<ObjectState*>(chunks_[chunk][i].bytes); }

  std::vector<std::unique_ptr<Storage[]>> chunks_;
  size_t used_ = 0;
};

}  // namespace nova::data::detail
