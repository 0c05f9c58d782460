// The members of one loaded to-many set: object states each once, in no particular order. Most
// sets hold a few members (a message's folders, a thread's messages), which stay in the list
// itself and are found by a walk; a set that grows past a few dozen also keeps a hash index of
// its members' places, so that large sets (a folder's messages) stay quick to change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace nova::data::detail {

struct ObjectState;

class MemberList {
 public:
  MemberList() = default;
  ~MemberList() {
    if (data_ != inline_) delete[] data_;
  }
  // Its storage may be its own: it never moves.
  MemberList(const MemberList&) = delete;
  MemberList& operator=(const MemberList&) = delete;

  ObjectState* const* begin() const { return data_; }
  ObjectState* const* end() const { return data_ + size_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t count(const ObjectState* s) const { return place(s) != absent ? 1 : 0; }

  // False when it is a member already.
  bool insert(ObjectState* s) {
    if (place(s) != absent) return false;
    if (size_ == capacity_) grow();
    data_[size_] = s;
    if (index_) index_->emplace(s, size_);
    ++size_;
    if (!index_ && size_ > walked_up_to) build_index();
    return true;
  }
  // False when it was no member. The last member takes the place of the one taken out.
  bool erase(const ObjectState* s) {
    const std::uint32_t i = place(s);
    if (i == absent) return false;
    ObjectState* last = data_[size_ - 1];
    data_[i] = last;
    --size_;
    if (index_) {
      index_->erase(const_cast<ObjectState*>(s));
      if (last != s) (*index_)[last] = i;
    }
    return true;
  }
  void clear() {
    size_ = 0;
    index_.reset();
  }

 private:
  static constexpr std::uint32_t inline_capacity = 2;
  static constexpr std::uint32_t walked_up_to = 32;
  static constexpr std::uint32_t absent = UINT32_MAX;

  std::uint32_t place(const ObjectState* s) const {
    if (index_) {
      const auto it = index_->find(const_cast<ObjectState*>(s));
      return it == index_->end() ? absent : it->second;
    }
    for (std::uint32_t i = 0; i < size_; ++i)
      if (data_[i] == s) return i;
    return absent;
  }
  void grow() {
    const std::uint32_t capacity = capacity_ * 2;
    auto* data = new ObjectState*[capacity];
    for (std::uint32_t i = 0; i < size_; ++i) data[i] = data_[i];
    if (data_ != inline_) delete[] data_;
    data_ = data;
    capacity_ = capacity;
  }
  void build_index() {
    index_ = std::make_unique<std::unordered_map<ObjectState*, std::uint32_t>>();
    index_->reserve(size_ * 2);
    for (std::uint32_t i = 0; i < size_; ++i) index_->emplace(data_[i], i);
  }

  ObjectState* inline_[inline_capacity];
  ObjectState** data_ = inline_;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = inline_capacity;
  std::unique_ptr<std::unordered_map<ObjectState*, std::uint32_t>> index_;
};

}  // namespace nova::data::detail
