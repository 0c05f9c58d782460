// List helpers: removing one object by identity, and cutting a list into chunks.
#pragma once

#include "Core/Logging/VLMLog.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vlm_detail {

// The text form of an object for log lines: its description() when it has one, else its address.
template <class Pointer>
std::string object_text(const Pointer& object) {
  if constexpr (requires { object->description(); }) {
    if (object) return std::string(object->description());
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%p", static_cast<const void*>(std::to_address(object)));
  return buffer;
}

}  // namespace vlm_detail

// Removes the first element that is this very object (the same pointer, not an equal value),
// closing the gap. When none is, logs at verbose level "cannot find " + the object and leaves
// the list unchanged. For lists of raw or shared pointers (rows, updaters, addresses,
// attachments).
template <class Pointer>
void remove_object(std::vector<Pointer>& list, const Pointer& object) {
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (std::to_address(*it) == std::to_address(object)) {
      list.erase(it);
      return;
    }
  }
  log_verbose("cannot find " + vlm_detail::object_text(object));
}

// Consecutive lists of at most `size` elements in their order; only the last may be shorter.
// An empty list gives no lists. A size of 0 is a caller's mistake and throws
// std::invalid_argument.
template <class T>
std::vector<std::vector<T>> chunked(const std::vector<T>& list, size_t size) {
  if (size == 0) throw std::invalid_argument("chunked: the chunk size must be at least 1");
  std::vector<std::vector<T>> chunks;
  chunks.reserve((list.size() + size - 1) / size);
  for (size_t start = 0; start < list.size(); start += size) {
    size_t end = std::min(list.size(), start + size);
    chunks.emplace_back(list.begin() + static_cast<std::ptrdiff_t>(start), list.begin() + static_cast<std::ptrdiff_t>(end));
  }
  return chunks;
}
